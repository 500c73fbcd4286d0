#include "single_instance.h"

#include <QCryptographicHash>
#include <QDir>
#include <QLocalSocket>

#include <algorithm>

#include <sys/socket.h>
#include <unistd.h>

namespace tavero::linuxhost {
namespace {

constexpr int waitMs = 2000;
// "activate\n", or "activate TOKEN\n" with the launcher's activation token.
constexpr char activateRequest[] = "activate";
constexpr char activatedReply[] = "ok\n";
constexpr int maxTokenBytes = 1024;
constexpr qint64 maxRequestBytes = sizeof activateRequest + maxTokenBytes + 1;

// True when the process at the other end of `socket` runs as this user.
bool peerIsThisUser(const QLocalSocket &socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    if (getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == geteuid();
}

} // namespace

QString SingleInstance::channelName(const QString &dataFolder) {
    // Abstract names are shared by every user of the machine: the user id keeps them apart,
    // and the hash of the data folder lets builds with other folders run side by side.
    const QByteArray folder = QDir::cleanPath(QDir(dataFolder).absolutePath()).toUtf8();
    const QByteArray digest = QCryptographicHash::hash(folder, QCryptographicHash::Sha256).toHex().left(32);
    return QStringLiteral("tavero-desk-%1-%2").arg(geteuid()).arg(QString::fromLatin1(digest));
}

SingleInstance::SingleInstance(const QString &dataFolder, QObject *parent)
    : QObject(parent), m_name(channelName(dataFolder)) {
    m_server.setSocketOptions(QLocalServer::AbstractNamespaceOption);
    connect(&m_server, &QLocalServer::newConnection, this, [this] {
        while (m_server.hasPendingConnections())
            serveConnection();
    });
}

bool SingleInstance::isPassableToken(const QByteArray &token) {
    if (token.isEmpty() || token.size() > maxTokenBytes) return false;
    return std::all_of(token.begin(), token.end(), [](char c) { return c > ' ' && c < 0x7f; });
}

SingleInstance::Role SingleInstance::claim(const QByteArray &activationToken) {
    // A few rounds cover the moment when the running instance is just ending.
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (m_server.listen(m_name)) return Role::First;
        if (m_server.serverError() != QAbstractSocket::AddressInUseError) return Role::First; // run unguarded
        if (tryHandOver(activationToken)) return Role::HandedOver;
    }
    return Role::First;
}

bool SingleInstance::tryHandOver(const QByteArray &activationToken) {
    QLocalSocket socket;
    socket.setSocketOptions(QLocalSocket::AbstractNamespaceOption);
    socket.connectToServer(m_name);
    if (!socket.waitForConnected(waitMs)) return false;
    if (!peerIsThisUser(socket)) return false;
    QByteArray request(activateRequest);
    if (isPassableToken(activationToken)) request += ' ' + activationToken;
    socket.write(request + '\n');
    if (!socket.waitForBytesWritten(waitMs)) return false;
    while (socket.bytesAvailable() < static_cast<qint64>(sizeof activatedReply - 1))
        if (!socket.waitForReadyRead(waitMs)) return false;
    return socket.readAll() == activatedReply;
}

void SingleInstance::serveConnection() {
    QLocalSocket *socket = m_server.nextPendingConnection();
    if (!socket) return;
    connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
    if (!peerIsThisUser(*socket)) {
        socket->abort();
        return;
    }
    connect(socket, &QLocalSocket::readyRead, socket, [this, socket] {
        if (!socket->canReadLine()) {
            if (socket->bytesAvailable() > maxRequestBytes) socket->abort(); // not one of ours
            return;
        }
        const QByteArray line = socket->readLine(maxRequestBytes + 1).chopped(1);
        QByteArray token;
        if (line.startsWith(QByteArray(activateRequest) + ' ')) token = line.mid(sizeof activateRequest);
        if ((line != activateRequest && token.isEmpty()) || (!token.isEmpty() && !isPassableToken(token))) {
            socket->abort();
            return;
        }
        if (m_activate) m_activate(token);
        socket->write(activatedReply);
        socket->disconnectFromServer();
    });
}

} // namespace tavero::linuxhost
