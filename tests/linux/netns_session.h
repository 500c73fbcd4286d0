#pragma once

#include <QProcess>
#include <QString>

namespace tavero::linuxhost {

// The probe program running in a network namespace of its own, made for one test. The
// namespace (and every interface and address the test adds to it) disappears with it.
class NetnsSession {
public:
    NetnsSession() = default;
    ~NetnsSession();
    NetnsSession(const NetnsSession &) = delete;
    NetnsSession &operator=(const NetnsSession &) = delete;

    // Starts the probe. Returns why it cannot run here (no permission for namespaces, no
    // iproute2), or an empty text once the probe is ready.
    QString start();

    // Sends one command line and returns the probe's one-line reply (empty when none came).
    QString send(const QString &command, int timeoutMs = 5000);

    // Ends the probe's input and waits for it to stop. True when it exited cleanly in time,
    // which shows that the monitor's thread stopped.
    bool finish();

private:
    QString readLine(int timeoutMs);

    QProcess m_probe;
    bool m_started = false;
};

} // namespace tavero::linuxhost
