// The real tavero_app on Wayland: sway on a headless output (its own runtime folder, so its
// sockets are private to the test). A second launch of the same build hands over to the
// first; with the activation token its launcher gave it, the compositor raises the first
// window, as compositors that follow xdg_activation_v1 do only for a token they issued.
#include <QDir>
#include <QFile>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <nlohmann/json.hpp>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

#include <unistd.h>

namespace {

// sway refuses to run as root; so do the apps then, as the same other user.
QStringList asTestUser() {
    if (geteuid() != 0) return {};
    return {QStringLiteral("setpriv"), QStringLiteral("--reuid=65534"), QStringLiteral("--regid=65534"),
            QStringLiteral("--clear-groups"), QStringLiteral("--")};
}

// A folder the test user owns.
bool giveToTestUser(const QString &path) {
    return geteuid() != 0 || chown(path.toLocal8Bit().constData(), 65534, 65534) == 0;
}

class HeadlessSway {
public:
    HeadlessSway() {
        if (!m_runtime.isValid() || !giveToTestUser(m_runtime.path())) return;
        QFile::setPermissions(m_runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile config(m_runtime.filePath(QStringLiteral("sway.conf")));
        if (!config.open(QIODevice::WriteOnly)) return;
        // Activation with a valid token focuses the window (sway's default only marks it urgent).
        config.write("output HEADLESS-1 resolution 1280x800\nxwayland disable\nfocus_on_window_activation focus\n");
        config.close();
        m_sway.setProcessEnvironment(environment());
        m_sway.setStandardOutputFile(QProcess::nullDevice());
        m_sway.setStandardErrorFile(QProcess::nullDevice());
        start(m_sway, QStringLiteral("sway"), {QStringLiteral("-c"), config.fileName()});
        m_started = QTest::qWaitFor(
            [this] {
                return !socket(QStringLiteral("wayland-*")).isEmpty() && !socket(QStringLiteral("sway-ipc*")).isEmpty();
            },
            10000);
    }
    ~HeadlessSway() {
        m_sway.terminate();
        if (!m_sway.waitForFinished(5000)) m_sway.kill();
    }

    [[nodiscard]] bool started() const { return m_started; }

    [[nodiscard]] QProcessEnvironment environment() const {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_runtime.path());
        environment.insert(QStringLiteral("HOME"), m_runtime.path());
        environment.insert(QStringLiteral("WLR_BACKENDS"), QStringLiteral("headless"));
        environment.insert(QStringLiteral("WLR_LIBINPUT_NO_DEVICES"), QStringLiteral("1"));
        environment.insert(QStringLiteral("WLR_RENDERER"), QStringLiteral("pixman"));
        environment.remove(QStringLiteral("DISPLAY"));
        environment.remove(QStringLiteral("XDG_ACTIVATION_TOKEN"));
        if (m_started) {
            environment.insert(QStringLiteral("WAYLAND_DISPLAY"),
                               QFileInfo(socket(QStringLiteral("wayland-*"))).fileName());
            environment.insert(QStringLiteral("SWAYSOCK"), socket(QStringLiteral("sway-ipc*")));
        }
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("wayland"));
        return environment;
    }

    static void start(QProcess &process, const QString &program, const QStringList &arguments) {
        QStringList command = asTestUser();
        if (command.isEmpty()) {
            process.start(program, arguments);
        } else {
            command << program << arguments;
            process.start(command.takeFirst(), command);
        }
    }

    // The id and focus of the view whose process is `pid`, from sway's tree.
    [[nodiscard]] std::optional<bool> isFocused(qint64 pid) const {
        QProcess query;
        query.setProcessEnvironment(environment());
        start(query, QStringLiteral("swaymsg"),
              {QStringLiteral("-r"), QStringLiteral("-t"), QStringLiteral("get_tree")});
        if (!query.waitForFinished(5000)) return std::nullopt;
        const auto tree = nlohmann::json::parse(query.readAllStandardOutput().toStdString(), nullptr, false);
        std::optional<bool> focused;
        const auto visit = [&](const auto &self, const nlohmann::json &node) -> void {
            if (node.value("pid", qint64{0}) == pid && node.contains("app_id")) focused = node.value("focused", false);
            for (const char *children : {"nodes", "floating_nodes"})
                if (node.contains(children))
                    for (const auto &child : node[children])
                        self(self, child);
        };
        if (tree.is_object()) visit(visit, tree);
        return focused;
    }

    [[nodiscard]] QString newFolder(const QString &name) const {
        const QString path = m_runtime.filePath(name);
        QDir().mkpath(path);
        giveToTestUser(path);
        return path;
    }

private:
    [[nodiscard]] QString socket(const QString &pattern) const {
        const QStringList found = QDir(m_runtime.path()).entryList({pattern}, QDir::System);
        for (const QString &name : found)
            if (!name.endsWith(QStringLiteral(".lock"))) return m_runtime.filePath(name);
        return {};
    }

    QTemporaryDir m_runtime{QDir::tempPath() + QStringLiteral("/tavero-sway-XXXXXX")};
    QProcess m_sway;
    bool m_started = false;
};

class WaylandActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char *program : {"sway", "swaymsg"})
            if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
                GTEST_SKIP() << "skipped: no " << program << " here";
        if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) +
                           QStringLiteral("/platforms/libqwayland-generic.so")))
            GTEST_SKIP() << "skipped: Qt's Wayland platform (qt6-wayland) is not installed";
        m_sway = std::make_unique<HeadlessSway>();
        ASSERT_TRUE(m_sway->started()) << "sway did not start";
    }

    // Starts tavero_app with its cache in `dataHome`; `token` is its launcher's token.
    std::unique_ptr<QProcess> launch(const QString &dataHome, const QByteArray &token = {}) {
        auto app = std::make_unique<QProcess>();
        QProcessEnvironment environment = m_sway->environment();
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
        if (!token.isEmpty()) environment.insert(QStringLiteral("XDG_ACTIVATION_TOKEN"), QString::fromLatin1(token));
        app->setProcessEnvironment(environment);
        app->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        HeadlessSway::start(*app, QStringLiteral(TAVERO_APP_PROGRAM), {});
        return app;
    }

    QByteArray issueToken() {
        QProcess tool;
        tool.setProcessEnvironment(m_sway->environment());
        HeadlessSway::start(tool, QStringLiteral(ACTIVATION_TOKEN_PROGRAM), {});
        if (!tool.waitForFinished(5000) || tool.exitCode() != 0) return {};
        return tool.readAllStandardOutput().trimmed();
    }

    std::unique_ptr<HeadlessSway> m_sway;
};

TEST_F(WaylandActivationTest, ASecondLaunchRaisesTheFirstWindowWithItsLaunchersToken) {
    const QString first = m_sway->newFolder(QStringLiteral("first"));
    auto running = launch(first);
    ASSERT_TRUE(running->waitForStarted(10000));
    const qint64 runningPid = running->processId();
    // Through setpriv the pid is setpriv's, which execs the app: the same process.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sway->isFocused(runningPid) == true; }, 15000))
        << "the first window did not appear focused";

    // Another window (a build with another data folder runs beside it) takes the focus.
    auto other = launch(m_sway->newFolder(QStringLiteral("other")));
    ASSERT_TRUE(other->waitForStarted(10000));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_sway->isFocused(other->processId()) == true; }, 15000));
    ASSERT_EQ(m_sway->isFocused(runningPid), false);

    // Without a token the compositor keeps the focus where it is.
    auto untokened = launch(first);
    ASSERT_TRUE(untokened->waitForFinished(10000));
    EXPECT_EQ(untokened->exitCode(), 0);
    EXPECT_EQ(m_sway->isFocused(runningPid), false);

    // With the launcher's token the first window comes to the front.
    const QByteArray token = issueToken();
    ASSERT_FALSE(token.isEmpty()) << "the compositor issued no activation token";
    auto second = launch(first, token);
    ASSERT_TRUE(second->waitForFinished(10000));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m_sway->isFocused(runningPid) == true; }, 5000))
        << "the first window was not raised with the second launch's token";

    for (QProcess *app : {running.get(), other.get()}) {
        app->terminate();
        if (!app->waitForFinished(5000)) app->kill();
    }
}

} // namespace
