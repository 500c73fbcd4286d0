// The main of every test program: GoogleTest inside a Qt application, so coroutines,
// timers and sockets have an event loop. test::waitFor (support/wait_for.h) runs the loop
// until a task ends and rethrows its failure; QCoro::waitFor never returns from a failure.
#include <gtest/gtest.h>

#ifdef TAVERO_TEST_GUI_APP
#include <QGuiApplication>
using TestApplication = QGuiApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QStandardPaths>

#include <cstdio>
#include <cstdlib>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

int main(int argc, char **argv) {
#ifdef TAVERO_TEST_GUI_APP
    // Offscreen unless the environment names a platform: CTest lists the tests without
    // their test environment, and there may be no display at all.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
#endif
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        TestApplication app(argc, argv);
        ::testing::InitGoogleTest(&argc, argv);
        result = RUN_ALL_TESTS();
    }
    // The application object has ended Qt's global thread pool, whose threads may still be
    // taking down their thread data (Qt's, glib's, OpenSSL's) when main returns. With the
    // libraries' exit-time clean-up running beside them (OpenSSL's, Qt's), about one test
    // process in four hundred aborted on a block freed twice, after every test had passed.
    // So the process ends here, without that clean-up, after the leak check it would have
    // made at exit.
    std::fflush(stdout);
    std::fflush(stderr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(result);
}
