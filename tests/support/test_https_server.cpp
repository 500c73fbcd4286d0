/*
 * Runs a real TLS server on the test's own event loop, answers from a script and keeps what was
 * asked. The constructor makes a certificate, listens on a free port and installs a default reply,
 * which a test may replace before it sends a request. Bytes from a connection gather in a buffer
 * until they form a whole request; that is recorded and given to the handler, whose reply also
 * decides how the connection ends. A test that blocks without running the event loop gets no
 * answer.
 */
#include "support/test_https_server.h"

#include "devcert.h"

#include <QSslConfiguration>
#include <QSslServer>
#include <QSslSocket>
#include <QTimer>

#include <memory>

namespace tavero::test {
namespace {

QByteArray reasonPhrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 204:
        return "No Content";
    case 302:
        return "Found";
    case 400:
        return "Bad Request";
    case 401:
        return "Unauthorized";
    case 404:
        return "Not Found";
    case 500:
        return "Internal Server Error";
    case 502:
        return "Bad Gateway";
    default:
        return "Status";
    }
}

// Splits a complete request; returns false while more bytes are needed.
bool parseRequest(const QByteArray &buffer, RecordedRequest &request) {
    const qsizetype headerEnd = buffer.indexOf("\r\n\r\n");
    if (headerEnd < 0) return false;
    const QList<QByteArray> lines = buffer.left(headerEnd).split('\n');
    const QList<QByteArray> requestLine = lines.first().trimmed().split(' ');
    request = {};
    request.method = requestLine.value(0);
    request.path = requestLine.value(1);
    qsizetype contentLength = 0;
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray line = lines[i].trimmed();
        const qsizetype colon = line.indexOf(':');
        if (colon <= 0) continue;
        const QByteArray name = line.left(colon).trimmed();
        const QByteArray value = line.mid(colon + 1).trimmed();
        request.headers.append({name, value});
        // A missing or non-numeric length counts as 0, so such a request is complete as soon as
        // its head is.
        if (name.compare("content-length", Qt::CaseInsensitive) == 0) contentLength = value.toLongLong();
    }
    // The 4 is the CRLFCRLF after the head: with the head ending at 50 and a length of 10, 64
    // bytes are needed. On false, request is already partly filled and must not be used.
    if (buffer.size() < headerEnd + 4 + contentLength) return false;
    request.body = buffer.mid(headerEnd + 4, contentLength);
    return true;
}

} // namespace

// The first match wins. A missing header gives a null array, which compares equal to an empty
// value; hasHeader tells the two apart.
QByteArray RecordedRequest::header(const QByteArray &name) const {
    for (const auto &[key, value] : headers)
        if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
    return {};
}

bool RecordedRequest::hasHeader(const QByteArray &name) const {
    for (const auto &entry : headers)
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// Adds the length and Connection: close itself, so headers should carry neither; a body of {}
// gives Content-Length: 2. A reply that is cut short or malformed has to be put into raw directly.
ScriptedReply ScriptedReply::withHeaders(int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                                         const QByteArray &body) {
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(status) + ' ' + reasonPhrase(status) + "\r\n";
    for (const auto &[name, value] : headers)
        raw += name + ": " + value + "\r\n";
    raw += "Content-Length: " + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
    return {raw};
}

ScriptedReply ScriptedReply::json(int status, const QByteArray &body, const QByteArray &contentType) {
    QList<QPair<QByteArray, QByteArray>> headers;
    // Null leaves the header out; an empty but non-null value still sends it.
    if (!contentType.isNull()) headers.append({"Content-Type", contentType});
    return withHeaders(status, headers, body);
}

TestHttpsServer::TestHttpsServer(const TlsOffer &offer) : m_server(new QSslServer(this)) {
    const devcert::CertificatePair pair = devcert::makeLoopbackCertificate(2, offer.rsaKey ? devcert::KeyKind::Rsa
                                                                                           : devcert::KeyKind::Ec);
    m_certificate = QSslCertificate(QByteArray::fromStdString(pair.certificatePem), QSsl::Pem);
    m_key = QSslKey(QByteArray::fromStdString(pair.privateKeyPem), offer.rsaKey ? QSsl::Rsa : QSsl::Ec, QSsl::Pem);

    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setLocalCertificate(m_certificate);
    tls.setPrivateKey(m_key);
    tls.setProtocol(offer.protocol);
    if (!offer.ciphers.isEmpty()) tls.setCiphers(offer.ciphers);
    // Asking for a client certificate that the client cannot send refuses every handshake.
    tls.setPeerVerifyMode(offer.requireClientCertificate ? QSslSocket::VerifyPeer : QSslSocket::VerifyNone);
    m_server->setSslConfiguration(tls);
    m_server->setHandshakeTimeout(60'000);
    // The signal comes once the handshake is done, so serve gets encrypted sockets. One signal may
    // stand for several connections, hence the loop.
    QObject::connect(m_server, &QSslServer::pendingConnectionAvailable, this, [this] {
        while (QTcpSocket *socket = m_server->nextPendingConnection())
            serve(socket);
    });
    if (!m_server->listen(offer.address, 0)) qFatal("test server could not listen");
    // Gives m_handler a target from the start; calling an empty std::function would throw.
    reply(ScriptedReply::json(200, "{}"));
}

TestHttpsServer::~TestHttpsServer() = default;

void TestHttpsServer::reply(ScriptedReply scripted) {
    m_handler = [scripted = std::move(scripted)](const RecordedRequest &) { return scripted; };
}

void TestHttpsServer::route(QList<QPair<QByteArray, ScriptedReply>> routes) {
    m_handler = [routes = std::move(routes)](const RecordedRequest &request) {
        // The first match wins, on the whole request target: "/a?x=1" does not match a route for
        // "/a".
        for (const auto &[path, scripted] : routes)
            if (path == request.path) return scripted;
        return ScriptedReply::json(404, R"({"error":"Not found."})");
    };
}

quint16 TestHttpsServer::port() const { return m_server->serverPort(); }

QUrl TestHttpsServer::origin() const {
    QUrl origin;
    origin.setScheme(QStringLiteral("https"));
    origin.setHost(m_server->serverAddress().toString());
    origin.setPort(port());
    return origin;
}

ApiEndpoint TestHttpsServer::endpoint(std::chrono::milliseconds timeLimit) const {
    return ApiEndpoint{origin(), m_certificate.toPem(), timeLimit};
}

int TestHttpsServer::requestCount(const QByteArray &path) const {
    int count = 0;
    for (const RecordedRequest &request : m_requests)
        count += request.path == path;
    return count;
}

void TestHttpsServer::serve(QTcpSocket *socket) {
    // As production servers do: without it, a reply of several TLS records waits on the
    // client's delayed acknowledgement (about 40 ms) between them.
    socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
    auto buffer = std::make_shared<QByteArray>();
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer] {
        *buffer += socket->readAll();
        RecordedRequest request;
        if (!parseRequest(*buffer, request)) return;
        buffer->clear();
        // Recorded before the handler runs, so requests whose reply is delayed or left hanging
        // count as well.
        m_requests.append(request);
        const ScriptedReply scripted = m_handler(request);
        if (scripted.delayMs > 0) {
            // With socket as the context, the call is dropped if the client goes away and the
            // socket is deleted during the delay.
            QTimer::singleShot(scripted.delayMs, socket, [socket, scripted] { answer(socket, scripted); });
            return;
        }
        answer(socket, scripted);
    });
}

// The order of the checks decides: repeat comes before hang, and hang before closeEarly, so with
// repeat set the other two have no effect.
void TestHttpsServer::answer(QTcpSocket *socket, const ScriptedReply &scripted) {
    {
        socket->write(scripted.raw);
        if (!scripted.repeat.isEmpty()) {
            // Keeps about a MiB queued: as fast as the client reads, never more in memory.
            auto *tls = static_cast<QSslSocket *>(socket);
            const auto topUp = [tls, chunk = scripted.repeat] {
                // Without the state check the loop would never end on a closed socket, where
                // writes fail and the queue stops growing. Both counts are needed, as bytes move
                // from the plain queue to the encrypted one.
                while (tls->state() == QAbstractSocket::ConnectedState &&
                       tls->bytesToWrite() + tls->encryptedBytesToWrite() < (1 << 20))
                    tls->write(chunk);
            };
            QObject::connect(tls, &QSslSocket::encryptedBytesWritten, tls, topUp);
            // Starts the cycle; with an empty raw, no bytes would be written to trigger the
            // signal.
            topUp();
            return;
        }
        if (scripted.hang) return; // keep the connection open, say nothing more
        if (scripted.closeEarly) {
            // abort throws away what is still queued, so raw is pushed out first.
            socket->flush();
            socket->abort();
            return;
        }
        socket->disconnectFromHost();
    }
}

} // namespace tavero::test
