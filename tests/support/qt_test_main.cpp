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
#include "support/process_end.h"

#include <QStandardPaths>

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
    tavero::test::endTestProcess(result);
}
