#pragma once

#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

namespace tavero::linuxhost {

// One running instance per user and data folder. The first instance listens on a local
// socket in Linux's abstract namespace, named after the user and the data folder; a
// later launch finds it there, asks it to come to the front and ends. The kernel frees
// an abstract name with its process, so a crash leaves nothing behind that could block
// the next start. Both ends check that the other runs as the same user.
class SingleInstance : public QObject {
public:
    enum class Role { First, HandedOver };

    // The channel for the application data folder `dataFolder` of the current user.
    explicit SingleInstance(const QString &dataFolder, QObject *parent = nullptr);

    // Becomes the first instance, or hands over to the running one (Role::HandedOver,
    // after it confirmed). Races between simultaneous launches are settled by the kernel:
    // only one can hold the name.
    [[nodiscard]] Role claim();

    // Called in the first instance each time a later launch hands over.
    void onActivationRequested(std::function<void()> handler) { m_activate = std::move(handler); }

    [[nodiscard]] static QString channelName(const QString &dataFolder);

private:
    bool tryHandOver();
    void serveConnection();

    QString m_name;
    QLocalServer m_server;
    std::function<void()> m_activate;
};

} // namespace tavero::linuxhost
