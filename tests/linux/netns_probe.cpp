// Runs inside a throwaway network namespace (started by the tests through unshare) and
// answers the tests' commands there, one line in, one line out:
//   ip <arguments>      runs iproute2 in this namespace: "ok", or "failed <exit code>"
//   await <names> <ms>  waits until the monitor answers <names> (comma-separated):
//                       "names <answer>" with its last answer, matching or not
//   check <method> [<names> <ms>]
//                       asks the network-link plug-in: "names <answer>" or "error <what>"; with
//                       <names>, asks again until it answers them or <ms> pass (the plug-in
//                       follows the links with a monitor of its own, which may lag this one)
//   refresh             signs a session in from a cache file, refreshes it the way the home
//                       screen's Refresh does and answers what the screen then shows:
//                       "status <chip text> online <0|1> error <0|1>"
// It prints "ready" once the monitor and the plug-in are in place, and stops at end of input.

#include "network_link_monitor.h"
#include "network_link_plugin.h"

#include "cache/local_cache.h"
#include "platform/plugin_registry.h"
#include "screens/home/home_screen_state.h"
#include "session/session_controller.h"

#include "support/wait_for.h"
#include <QCoreApplication>

#include <QCoro/QCoroTask>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <sys/mount.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <string>

namespace {

using tavero::linuxhost::NetworkLinkMonitor;

// Mounts a sysfs of this network namespace over /sys, so the monitor sees its own
// interfaces there. Done only in a mount namespace of our own, never in the host's.
void mountOwnSysfs() {
    std::error_code error;
    const auto ours = std::filesystem::read_symlink("/proc/self/ns/mnt", error);
    const auto hosts = std::filesystem::read_symlink("/proc/1/ns/mnt", error);
    if (!error && ours == hosts) {
        std::cerr << "netns_probe: not in a mount namespace of its own; keeping /sys\n";
        return;
    }
    if (::mount("sysfs", "/sys", "sysfs", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0)
        std::perror("netns_probe: mount sysfs (interface details from sysfs will be missing)");
}

QString reply(const QStringList &names) { return QStringLiteral("names ") + names.join(QLatin1Char(',')); }

QString runIp(const QString &ipProgram, const QString &arguments) {
    QProcess ip;
    ip.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ip.start(ipProgram, arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!ip.waitForFinished(5000)) return QStringLiteral("failed to run ") + ipProgram;
    if (ip.exitStatus() != QProcess::NormalExit || ip.exitCode() != 0)
        return QStringLiteral("failed %1").arg(ip.exitCode());
    return QStringLiteral("ok");
}

QString awaitNames(const NetworkLinkMonitor &monitor, const QString &wanted, int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        QStringList names;
        try {
            names = monitor.linkNames();
        } catch (const std::exception &failure) {
            return QStringLiteral("error ") + QString::fromStdString(failure.what());
        }
        if (names.join(QLatin1Char(',')) == wanted || std::chrono::steady_clock::now() >= deadline) return reply(names);
        QThread::msleep(5);
    }
}

QString checkThroughPlugin(tavero::platform::PluginRegistry &registry, const QString &method) {
    try {
        const QVariant answer =
            tavero::test::waitFor(registry.invokeMethod(QStringLiteral("tavero/network_link"), method));
        if (answer.metaType() != QMetaType::fromType<QStringList>())
            return QStringLiteral("error answer is not a QStringList but ") +
                   QString::fromLatin1(answer.metaType().name());
        return reply(answer.toStringList());
    } catch (const tavero::platform::MissingPluginException &missing) {
        return QStringLiteral("error missing plugin: ") + QString::fromStdString(missing.what());
    } catch (const std::exception &failure) {
        return QStringLiteral("error ") + QString::fromStdString(failure.what());
    }
}

QString awaitThroughPlugin(tavero::platform::PluginRegistry &registry, const QString &method, const QString &wanted,
                           int timeoutMs) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const QString answer = checkThroughPlugin(registry, method);
        if (answer == QStringLiteral("names ") + wanted || std::chrono::steady_clock::now() >= deadline) return answer;
        QThread::msleep(5);
    }
}

// A signed-in session whose service would be unreachable, refreshed through the home
// screen's state with the real plug-in answering the link query. With no link there must be
// no request: an attempted one would set the connection error (no desk is cached).
QString refreshThroughTheHomeScreen() {
    try {
        QTemporaryDir dir;
        tavero::LocalCache::initDesktop();
        tavero::LocalCache cache(dir.filePath(QStringLiteral("tavero_local.db")));
        tavero::test::waitFor(cache.put(QStringLiteral("token"), "tok-offline"));
        tavero::ApiEndpoint unreachable{QUrl(QStringLiteral("https://127.0.0.1:9")), {}};
        tavero::SessionController session(tavero::SessionDependencies{&cache, unreachable});
        tavero::test::waitFor(session.boot()); // boot's own refresh runs first
        tavero::screens::HomeScreenState home;
        home.setSession(&session);
        QEventLoop loop;
        bool notified = false;
        QObject::connect(&session, &tavero::SessionController::notified, &loop, [&] {
            notified = true;
            loop.quit();
        });
        home.refresh(); // does not wait; the session notifies when the attempt is over
        if (!notified) loop.exec();
        return QStringLiteral("status %1 online %2 error %3")
            .arg(home.statusLabel())
            .arg(session.online() ? 1 : 0)
            .arg(session.error() ? 1 : 0);
    } catch (const std::exception &failure) {
        return QStringLiteral("error ") + QString::fromStdString(failure.what());
    }
}

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const qsizetype ipAt = arguments.indexOf(QStringLiteral("--ip"));
    const QString ipProgram = ipAt >= 0 && ipAt + 1 < arguments.size() ? arguments.at(ipAt + 1) : QStringLiteral("ip");
    if (arguments.contains(QStringLiteral("--own-sysfs"))) mountOwnSysfs();

    const NetworkLinkMonitor monitor;
    tavero::platform::PluginRegistry registry;
    tavero::linuxhost::registerNetworkLinkPlugin(registry);
    // The session asks the shared registry, as in the app.
    tavero::linuxhost::registerNetworkLinkPlugin(tavero::platform::PluginRegistry::instance());

    QTextStream out(stdout);
    out << "ready" << Qt::endl;
    std::string line;
    while (std::getline(std::cin, line)) {
        const QString command = QString::fromStdString(line).trimmed();
        const QString verb = command.section(QLatin1Char(' '), 0, 0);
        const QString rest = command.section(QLatin1Char(' '), 1);
        if (verb == QLatin1String("ip"))
            out << runIp(ipProgram, rest) << Qt::endl;
        else if (verb == QLatin1String("await"))
            out << awaitNames(monitor, rest.section(QLatin1Char(' '), 0, 0), rest.section(QLatin1Char(' '), 1).toInt())
                << Qt::endl;
        else if (verb == QLatin1String("refresh"))
            out << refreshThroughTheHomeScreen() << Qt::endl;
        else if (verb == QLatin1String("check") && rest.contains(QLatin1Char(' ')))
            out << awaitThroughPlugin(registry, rest.section(QLatin1Char(' '), 0, 0),
                                      rest.section(QLatin1Char(' '), 1, 1), rest.section(QLatin1Char(' '), 2).toInt())
                << Qt::endl;
        else if (verb == QLatin1String("check"))
            out << checkThroughPlugin(registry, rest) << Qt::endl;
        else
            out << "error unknown command: " << command << Qt::endl;
    }
    return 0;
}
