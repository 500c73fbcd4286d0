// Runs inside a throwaway network namespace (started by the tests through unshare) and
// answers the tests' commands there, one line in, one line out:
//   ip <arguments>      runs iproute2 in this namespace: "ok", or "failed <exit code>"
//   await <names> <ms>  waits until the monitor answers <names> (comma-separated):
//                       "names <answer>" with its last answer, matching or not
//   check <method>      asks the network-link plug-in: "names <answer>" or "error <what>"
// It prints "ready" once the monitor and the plug-in are in place, and stops at end of input.

#include "network_link_monitor.h"
#include "network_link_plugin.h"

#include "platform/plugin_registry.h"

#include <QCoreApplication>
#include "support/wait_for.h"

#include <QCoro/QCoroTask>
#include <QProcess>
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

QString reply(const QStringList &names) {
    return QStringLiteral("names ") + names.join(QLatin1Char(','));
}

QString runIp(const QString &ipProgram, const QString &arguments) {
    QProcess ip;
    ip.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    ip.start(ipProgram, arguments.split(QLatin1Char(' '), Qt::SkipEmptyParts));
    if (!ip.waitForFinished(5000))
        return QStringLiteral("failed to run ") + ipProgram;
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
        if (names.join(QLatin1Char(',')) == wanted || std::chrono::steady_clock::now() >= deadline)
            return reply(names);
        QThread::msleep(5);
    }
}

QString checkThroughPlugin(tavero::platform::PluginRegistry &registry, const QString &method) {
    try {
        const QVariant answer = tavero::test::waitFor(
            registry.invokeMethod(QStringLiteral("tavero/network_link"), method));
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

} // namespace

int main(int argc, char *argv[]) {
    QCoreApplication app(argc, argv);
    QStringList arguments = app.arguments();
    const qsizetype ipAt = arguments.indexOf(QStringLiteral("--ip"));
    const QString ipProgram = ipAt >= 0 && ipAt + 1 < arguments.size() ? arguments.at(ipAt + 1) : QStringLiteral("ip");
    if (arguments.contains(QStringLiteral("--own-sysfs")))
        mountOwnSysfs();

    const NetworkLinkMonitor monitor;
    tavero::platform::PluginRegistry registry;
    tavero::linuxhost::registerNetworkLinkPlugin(registry);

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
        else if (verb == QLatin1String("check"))
            out << checkThroughPlugin(registry, rest) << Qt::endl;
        else
            out << "error unknown command: " << command << Qt::endl;
    }
    return 0;
}
