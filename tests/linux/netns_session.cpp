/*
 * Runs the probe program under unshare and talks to it over its standard input and output, one
 * line each way. A session goes through start, any number of sends, then finish; replies are
 * matched to commands by order alone, so each command must have its answer read before the next.
 */
#include "netns_session.h"

#include <QDeadlineTimer>
#include <QStandardPaths>

#include <unistd.h>

namespace tavero::linuxhost {

namespace {

// Root makes the namespaces directly; anyone else asks for a user namespace that maps
// them to root inside, which many machines allow and some refuse.
QStringList unshareArguments() {
    QStringList arguments;
    if (::geteuid() != 0) arguments << QStringLiteral("--user") << QStringLiteral("--map-root-user");
    // Private propagation keeps the sysfs that the probe mounts over /sys from reaching the host's
    // mounts.
    arguments << QStringLiteral("--net") << QStringLiteral("--mount") << QStringLiteral("--propagation")
              << QStringLiteral("private");
    return arguments;
}

// An ordinary user's PATH may lack the sbin folders where ip often lives, so the usual system
// folders are tried second. Empty when neither search finds it.
QString findTool(const QString &name) {
    QString found = QStandardPaths::findExecutable(name);
    if (found.isEmpty())
        found = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                      QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return found;
}

} // namespace

// Covers a test that ended without finish(); waiting after the kill reaps the process.
NetnsSession::~NetnsSession() {
    if (m_probe.state() != QProcess::NotRunning) {
        m_probe.kill();
        m_probe.waitForFinished(2000);
    }
}

QString NetnsSession::start() {
    const QString unshare = findTool(QStringLiteral("unshare"));
    const QString ip = findTool(QStringLiteral("ip"));
    if (unshare.isEmpty() || ip.isEmpty()) return QStringLiteral("needs unshare (util-linux) and ip (iproute2)");

    // Ask once with a trivial command, so that a refusal is told apart from a broken probe.
    QProcess trial;
    trial.start(unshare, unshareArguments() << QStringLiteral("--") << QStringLiteral("true"));
    if (!trial.waitForFinished(5000) || trial.exitStatus() != QProcess::NormalExit || trial.exitCode() != 0)
        return QStringLiteral("network namespaces are not permitted here (unshare: %1)")
            .arg(QString::fromLocal8Bit(trial.readAllStandardError()).trimmed());

    m_probe.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    m_probe.start(unshare, unshareArguments() << QStringLiteral("--") << QStringLiteral(TAVERO_NETNS_PROBE)
                                              << QStringLiteral("--own-sysfs") << QStringLiteral("--ip") << ip);
    m_started = true;
    const QString greeting = readLine(5000);
    if (greeting != QLatin1String("ready")) return QStringLiteral("the probe did not start: '%1'").arg(greeting);
    return {};
}

QString NetnsSession::send(const QString &command, int timeoutMs) {
    m_probe.write(command.toUtf8() + '\n');
    return readLine(timeoutMs);
}

bool NetnsSession::finish() {
    // A session that start() turned down before launching the probe has nothing to stop, so it
    // counts as clean.
    if (!m_started) return true;
    m_probe.closeWriteChannel();
    return m_probe.waitForFinished(3000) && m_probe.exitStatus() == QProcess::NormalExit && m_probe.exitCode() == 0;
}

QString NetnsSession::readLine(int timeoutMs) {
    const QDeadlineTimer deadline(timeoutMs);
    // Output may arrive in pieces, so each wait gets only the time left and the whole read stays
    // within timeoutMs. A line already buffered is returned even if the probe has exited.
    while (!m_probe.canReadLine()) {
        if (m_probe.state() == QProcess::NotRunning || !m_probe.waitForReadyRead(int(deadline.remainingTime()))) break;
    }
    if (!m_probe.canReadLine()) return {};
    return QString::fromUtf8(m_probe.readLine()).trimmed();
}

} // namespace tavero::linuxhost
