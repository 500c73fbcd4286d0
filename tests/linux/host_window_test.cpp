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

} // namespace
