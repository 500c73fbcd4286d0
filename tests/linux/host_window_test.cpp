// The real tavero_app on a private Xvfb display: its window opens with the host's own
// size, asks no larger minimum than the screen offers, and closing it the way a window
// manager does (WM_DELETE_WINDOW) ends the process with status 0. Xvfb offers no direct
// rendering, so OpenGL there would be Mesa's CPU rasterizer: the window draws without loading
// it, unless the user chose a backend.
#include "x_display.h"

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <ostream>
#include <utility>
#include <vector>

namespace {

using tavero::test::XConnection;
using tavero::test::XvfbDisplay;

// The real program on a display of its own, with its window found.
class HostWindowTest : public ::testing::Test {
protected:
    // Starts Xvfb with `screen` (WIDTHxHEIGHTxDEPTH) and the app on it; `scale` is Qt's scale
    // factor, `variables` more of its environment.
    void open(const QString &screen, const QString &scale = {},
              const std::vector<std::pair<QString, QString>> &variables = {}) {
        if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) GTEST_SKIP() << "skipped: no Xvfb here";
        m_display = std::make_unique<XvfbDisplay>(screen);
        ASSERT_TRUE(m_display->started()) << "Xvfb did not start";
        QProcessEnvironment environment = m_display->appEnvironment(m_data.path()); // a cache file of its own
        if (!scale.isEmpty()) environment.insert(QStringLiteral("QT_SCALE_FACTOR"), scale);
        for (const QString &name : m_unset)
            environment.remove(name);
        for (const auto &[name, value] : variables)
            environment.insert(name, value);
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

    // The files the app's process has mapped: its libraries among them.
    [[nodiscard]] QString mappedFiles() const {
        QFile maps(QStringLiteral("/proc/%1/maps").arg(m_app.processId()));
        return maps.open(QIODevice::ReadOnly) ? QString::fromLatin1(maps.readAll()) : QString();
    }

    QStringList m_unset; // variables of this process's environment that the app does not get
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

// Mesa's drivers live in its dri folder (swrast_dri.so is its CPU rasterizer).
struct BackendCase {
    const char *name;
    std::vector<std::pair<QString, QString>> variables;
    bool loadsOpenGlDriver;
    friend void PrintTo(const BackendCase &backend, std::ostream *out) { *out << backend.name; }
};

class BackendChoiceTest : public HostWindowTest, public ::testing::WithParamInterface<BackendCase> {};

TEST_P(BackendChoiceTest, TheWindowDrawsAndLoadsMesasDriverOnlyWhenTheUserChoseOpenGl) {
    // The app chooses unless the user did: a choice in this test's own environment goes.
    for (const char *chosen : {"QT_QUICK_BACKEND", "QSG_RHI_BACKEND", "LIBGL_ALWAYS_SOFTWARE"})
        m_unset.push_back(QString::fromLatin1(chosen));
    open(QStringLiteral("1400x1000x24"), {}, GetParam().variables);
    if (HasFatalFailure() || IsSkipped()) return;
    // The login screen drawn: more than the window's background colour.
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_x->distinctColours(*m_window) > 16; }, 10000))
        << "the window shows nothing but one colour";
    EXPECT_EQ(mappedFiles().contains(QStringLiteral("/dri/")), GetParam().loadsOpenGlDriver)
        << mappedFiles().toStdString();
}

INSTANTIATE_TEST_SUITE_P(Displays, BackendChoiceTest,
                         ::testing::Values(BackendCase{"without_direct_rendering", {}, false},
                                           BackendCase{"opengl_chosen_by_the_user",
                                                       {{QStringLiteral("QSG_RHI_BACKEND"), QStringLiteral("opengl")}},
                                                       true}),
                         [](const ::testing::TestParamInfo<BackendCase> &info) {
                             return std::string(info.param.name);
                         });

} // namespace
