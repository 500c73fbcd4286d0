#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace tavero::linuxhost {

// One running instance per user and data folder. The first instance listens on a local
// socket in Linux's abstract namespace, named after the user and the data folder; a
// later launch finds it there, asks it to come to the front and ends. The kernel frees
// an abstract name with its process, so a crash leaves nothing behind that could block
// the next start. Both ends check that the other runs as the same user. A later launch passes
// on the activation token its launcher gave it, which the first needs to be let to the front.
class SingleInstance : public QObject {
public:
    enum class Role { First, HandedOver };

    // The channel for the application data folder `dataFolder` of the current user.
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);

    // Becomes the first instance, or hands over to the running one (Role::HandedOver,
    // after it confirmed), passing it `activationToken` (empty when the launcher gave none).
    // Races between simultaneous launches are settled by the kernel: only one can hold the name.
    [[nodiscard]] Role claim(const QByteArray &activationToken = {});

    // Called in the first instance each time a later launch hands over, with its token.
    void onActivationRequested(std::function<void(const QByteArray &token)> handler) {
        m_activate = std::move(handler);
    }

    // Whether `token` can travel on the channel: 1 to 1024 visible ASCII characters, as the
    // tokens of Wayland compositors and X11 startup ids are.
    [[nodiscard]] static bool isPassableToken(const QByteArray &token);

    [[nodiscard]] static QString channelName(const QString &dataFolder);

private:
    bool tryHandOver(const QByteArray &activationToken);
    void serveConnection();

    QString m_name;
    QLocalServer m_server;
    std::function<void(const QByteArray &)> m_activate;
};

} // namespace tavero::linuxhost
