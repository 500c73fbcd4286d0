// The real tavero_app on a private Xvfb display: its window opens with the host's own
// size, and closing it the way a window manager does (WM_DELETE_WINDOW) ends the process
// with status 0.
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

TEST(HostWindowTest, OpensAtItsOwnSizeAndClosingItEndsTheProcessWithStatusZero) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "skipped: no Xvfb here";
    XvfbDisplay display;
    ASSERT_TRUE(display.started()) << "Xvfb did not start";

    QTemporaryDir data; // a cache file of its own
    QProcess app;
    app.setProcessEnvironment(display.appEnvironment(data.path()));
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(TAVERO_APP_PROGRAM), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    XConnection x(display.name());
    ASSERT_TRUE(x.ok());
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = x.windowNamed("Tavero")).has_value(); }, 15000))
        << "no window titled Tavero appeared";

    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), *window), nullptr), free);
    ASSERT_TRUE(geometry);
    EXPECT_EQ(geometry->width, 1180);
    EXPECT_EQ(geometry->height, 800);

    x.requestClose(*window);

    EXPECT_TRUE(app.waitForFinished(10000)) << "the process did not end after its window closed";
    EXPECT_EQ(app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(app.exitCode(), 0);
    if (app.state() != QProcess::NotRunning) app.kill();
}

// 1920x1080 at scale 2 offers 960x540 logical pixels, less than the window's 420x640
// minimum: the minimum it asks of a window manager must fit the screen.
TEST(HostWindowTest, OnAScreenSmallerThanItsMinimumTheWindowAsksNoMoreThanTheScreen) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "skipped: no Xvfb here";
    XvfbDisplay display(QStringLiteral("1920x1080x24"));
    ASSERT_TRUE(display.started()) << "Xvfb did not start";

    QTemporaryDir data;
    QProcess app;
    QProcessEnvironment environment = display.appEnvironment(data.path());
    environment.insert(QStringLiteral("QT_SCALE_FACTOR"), QStringLiteral("2"));
    app.setProcessEnvironment(environment);
    app.setProcessChannelMode(QProcess::ForwardedChannels);
    app.start(QStringLiteral(TAVERO_APP_PROGRAM), {});
    ASSERT_TRUE(app.waitForStarted(10000));

    XConnection x(display.name());
    ASSERT_TRUE(x.ok());
    std::optional<xcb_window_t> window;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (window = x.windowNamed("Tavero")).has_value(); }, 15000));
    std::optional<std::pair<int, int>> minimum;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (minimum = x.minimumSizeHint(*window)).has_value(); }, 5000))
        << "the window sets no minimum size";
    EXPECT_EQ(minimum->first, 840); // 420 logical pixels fit: kept
    EXPECT_LE(minimum->second, 1080);
    EXPECT_GT(minimum->second, 0);

    std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
        xcb_get_geometry_reply(x.get(), xcb_get_geometry(x.get(), *window), nullptr), free);
    ASSERT_TRUE(geometry);
    EXPECT_LE(geometry->height, 1080);

    x.requestClose(*window);
    EXPECT_TRUE(app.waitForFinished(10000));
    if (app.state() != QProcess::NotRunning) app.kill();
}

} // namespace
