// The main of the tests that drive the screens in a real X window: a private Xvfb display
// and session bus first, then the application on the xcb platform with accessibility on.
//   tavero_window_key_tests [--display=:N] [GoogleTest options]
// Without --display, Xvfb picks a free display number itself.
#include "support/process_end.h"
#include "x_session.h"

#include <QGuiApplication>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace tavero::test {
// The display and bus of this run, for the tests (nullptr while the tests are only listed).
XSession *xSession = nullptr;
} // namespace tavero::test

int main(int argc, char **argv) {
    ::testing::InitGoogleTest(&argc, argv);
    QString display;
    bool listing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--display=", 10) == 0) display = QString::fromLatin1(argv[i] + 10);
        if (std::strcmp(argv[i], "--gtest_list_tests") == 0) listing = true;
    }
    std::unique_ptr<tavero::test::XSession> session;
    if (listing) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    } else {
        session = std::make_unique<tavero::test::XSession>(display);
        if (!session->started()) {
            fprintf(stderr, "window key tests: Xvfb did not start\n");
            return 1;
        }
        tavero::test::xSession = session.get();
        qputenv("DISPLAY", session->display().toLatin1());
        qputenv("QT_QPA_PLATFORM", "xcb");
        // The same pictures on every machine: no desktop scaling, a fixed font resolution.
        qputenv("QT_SCALE_FACTOR", "1");
        qputenv("QT_ENABLE_HIGHDPI_SCALING", "0");
        qputenv("QT_FONT_DPI", "96");
        // Qt reaches the accessibility bus only when asked; a screen reader's desktop asks.
        qputenv("QT_LINUX_ACCESSIBILITY_ALWAYS_ON", "1");
    }
    QStandardPaths::setTestModeEnabled(true);
    int result = 0;
    {
        QGuiApplication app(argc, argv);
        result = RUN_ALL_TESTS();
    }
    session.reset(); // its display and bus end with it
    tavero::test::endTestProcess(result);
}
