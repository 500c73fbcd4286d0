// One instance per user and data folder, with real tavero_app processes on a private Xvfb
// display: a second launch with the same data folder brings the first window to the front
// (on top, with the keyboard) and ends with status 0; a launch with another data folder
// runs beside it.
#include "x_display.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

using tavero::test::XConnection;
using tavero::test::XvfbDisplay;

// Each test gets its own X server, its own connection to it and an empty list of processes.
// GoogleTest runs TearDown even after SetUp has skipped or failed, when the list is still empty
// and the loop does nothing.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "skipped: no Xvfb here";
        display = std::make_unique<XvfbDisplay>();
        ASSERT_TRUE(display->started()) << "Xvfb did not start";
        x = std::make_unique<XConnection>(display->name());
        ASSERT_TRUE(x->ok());
    }
    void TearDown() override {
        for (auto &app : apps)
            if (app->state() != QProcess::NotRunning) {
                app->terminate();
                if (!app->waitForFinished(5000)) app->kill();
            }
    }

    // Returns a reference to the QProcess itself, which its unique_ptr owns, so a later launch
    // that makes the vector grow does not invalidate it. A failed start is an EXPECT because
    // ASSERT cannot be used in a function that returns a value.
    QProcess &launch(const QTemporaryDir &dataHome) {
        auto &app = apps.emplace_back(std::make_unique<QProcess>());
        app->setProcessEnvironment(display->appEnvironment(dataHome.path()));
        app->setProcessChannelMode(QProcess::ForwardedChannels);
        app->start(QStringLiteral(TAVERO_APP_PROGRAM), {});
        EXPECT_TRUE(app->waitForStarted(10000));
        return *app;
    }

    // Polls for up to 15 seconds until at least `count` viewable windows have the title, and gives
    // the lowest of them in the stacking order, or nullopt on a timeout.
    std::optional<xcb_window_t> waitForWindows(std::size_t count) {
        std::vector<xcb_window_t> windows;
        if (!QTest::qWaitFor([&] { return (windows = x->windowsNamed("Tavero")).size() >= count; }, 15000))
            return std::nullopt;
        return windows.front();
    }

    // Members are destroyed in reverse order: the processes first, then the connection, and the
    // server they use last.
    std::unique_ptr<XvfbDisplay> display;
    std::unique_ptr<XConnection> x;
    std::vector<std::unique_ptr<QProcess>> apps;
};

TEST_F(SingleInstanceTest, ASecondLaunchBringsTheFirstWindowToTheFrontAndEndsWithStatusZero) {
    QTemporaryDir data;
    QProcess &first = launch(data);
    const std::optional<xcb_window_t> window = waitForWindows(1);
    ASSERT_TRUE(window) << "no window titled Tavero appeared";

    // Another window covers the screen and holds the keyboard.
    const xcb_window_t cover = x->coverScreen();
    // The list runs from bottom to top, so back() is the topmost window. Unless the cover really
    // has both the top place and the keyboard, the checks after the second launch would prove
    // nothing.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->viewableTopLevels().back() == cover && x->focusIsIn(cover); }, 5000));

    QProcess &second = launch(data);
    ASSERT_TRUE(second.waitForFinished(15000)) << "the second launch did not end";
    EXPECT_EQ(second.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(second.exitCode(), 0);

    // The second process may end before the server shows what the first one did, so stacking and
    // focus are each polled.
    EXPECT_TRUE(QTest::qWaitFor([&] { return x->viewableTopLevels().back() == *window; }, 5000))
        << "the first window was not raised";
    EXPECT_TRUE(QTest::qWaitFor([&] { return x->focusIsIn(*window); }, 5000))
        << "the first window did not get the keyboard";
    EXPECT_EQ(x->windowsNamed("Tavero").size(), 1U);
    EXPECT_EQ(first.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, ALaunchWithAnotherDataFolderRunsBesideTheFirst) {
    QTemporaryDir data;
    QTemporaryDir otherData;
    QProcess &first = launch(data);
    ASSERT_TRUE(waitForWindows(1));
    QProcess &other = launch(otherData);
    EXPECT_TRUE(waitForWindows(2)) << "the launch with another data folder opened no window";
    EXPECT_EQ(first.state(), QProcess::Running);
    EXPECT_EQ(other.state(), QProcess::Running);
}

TEST_F(SingleInstanceTest, AFreshLaunchAfterTheFirstEndedOpensAWindowOfItsOwn) {
    QTemporaryDir data;
    QProcess &first = launch(data);
    ASSERT_TRUE(waitForWindows(1));
    first.kill(); // a crash: nothing is cleaned up
    ASSERT_TRUE(first.waitForFinished(5000));
    // The server drops a dead client's windows a little later. Were the old one still listed,
    // waitForWindows(1) below could take it for the new one.
    ASSERT_TRUE(QTest::qWaitFor([&] { return x->windowsNamed("Tavero").empty(); }, 5000));

    QProcess &next = launch(data);
    EXPECT_TRUE(waitForWindows(1)) << "a launch after a crash opened no window";
    EXPECT_EQ(next.state(), QProcess::Running);
}

} // namespace
