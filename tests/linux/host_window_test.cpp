// The real tavero_app on a private Xvfb display: its window opens with the host's own
// size, asks no larger minimum than the screen offers, and closing it the way a window
// manager does (WM_DELETE_WINDOW) ends the process with status 0.
#include "x_display.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <utility>

namespace {

using tavero::test::XConnection;
using tavero::test::XvfbDisplay;

// The real program on a display of its own, with its window found.
class HostWindowTest : public ::testing::Test {
protected:
    // Starts Xvfb with `screen` (WIDTHxHEIGHTxDEPTH) and the app on it; `scale` is Qt's scale factor.
    void open(const QString &screen, const QString &scale = {}) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "skipped: no Xvfb here";
        m_display = std::make_unique<XvfbDisplay>(screen);
        ASSERT_TRUE(m_display->started()) << "Xvfb did not start";
        QProcessEnvironment environment = m_display->appEnvironment(m_data.path()); // a cache file of its own
        if (!scale.isEmpty()) environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        m_app.setProcessEnvironment(environment);
        m_app.setProcessChannelMode(QProcess::ForwardedChannels);
        m_app.start(QStringLiteral(TAVERO_APP_PROGRAM), {});
        ASSERT_TRUE(m_app.waitForStarted(10000));
        m_x = std::make_unique<XConnection>(m_display->name());
        ASSERT_TRUE(m_x->ok());
        ASSERT_TRUE(QTest::qWaitFor([&] { return (m_window = m_x->windowNamed("Tavero")).has_value(); }, 15000))
            << "no window titled Tavero appeared";
    }

    void TearDown() override {
        if (m_app.state() != QProcess::NotRunning) m_app.kill();
        m_app.waitForFinished(5000);
    }

    [[nodiscard]] std::pair<int, int> windowSize() const {
        std::unique_ptr<xcb_get_geometry_reply_t, decltype(&free)> geometry(
            xcb_get_geometry_reply(m_x->get(), xcb_get_geometry(m_x->get(), *m_window), nullptr), free);
        return geometry ? std::pair<int, int>{geometry->width, geometry->height} : std::pair{0, 0};
    }

    QTemporaryDir m_data;
    std::unique_ptr<XvfbDisplay> m_display;
    QProcess m_app;
    std::unique_ptr<XConnection> m_x;
    std::optional<xcb_window_t> m_window;
};

TEST_F(HostWindowTest, OpensAtItsOwnSizeAndClosingItEndsTheProcessWithStatusZero) {
    open(QStringLiteral("1400x1000x24"));
    if (HasFatalFailure() || IsSkipped()) return;
    EXPECT_EQ(windowSize(), (std::pair{1180, 800}));

    m_x->requestClose(*m_window);
    EXPECT_TRUE(m_app.waitForFinished(10000)) << "the process did not end after its window closed";
    EXPECT_EQ(m_app.exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(m_app.exitCode(), 0);
}

// 1920x1080 at scale 2 offers 960x540 logical pixels, less than the window's 420x640
// minimum: the minimum it asks of a window manager must fit the screen.
TEST_F(HostWindowTest, OnAScreenSmallerThanItsMinimumTheWindowAsksNoMoreThanTheScreen) {
    open(QStringLiteral("1920x1080x24"), QStringLiteral("2"));
    if (HasFatalFailure() || IsSkipped()) return;
    std::optional<std::pair<int, int>> minimum;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (minimum = m_x->minimumSizeHint(*m_window)).has_value(); }, 5000))
        << "the window sets no minimum size";
    EXPECT_EQ(minimum->first, 840); // 420 logical pixels fit: kept
    EXPECT_GT(minimum->second, 0);
    EXPECT_LE(minimum->second, 1080);
    EXPECT_LE(windowSize().second, 1080);
}

} // namespace
