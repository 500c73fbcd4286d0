#pragma once

#include "api/api_endpoint.h"
#include "support/qt_printers.h"

#include <QByteArray>
#include <QHostAddress>
#include <QList>
#include <QObject>
#include <QPair>
#include <QSsl>
#include <QSslCertificate>
#include <QSslKey>

#include <chrono>
#include <functional>

class QSslServer;
class QTcpSocket;

namespace tavero::test {

struct RecordedRequest {
    QByteArray method;
    QByteArray path;
    QList<QPair<QByteArray, QByteArray>> headers; // as sent, in order
    QByteArray body;

    [[nodiscard]] QByteArray header(const QByteArray &name) const;
    [[nodiscard]] bool hasHeader(const QByteArray &name) const;
};

// What the server does with one request.
struct ScriptedReply {
    QByteArray raw;          // bytes written back verbatim
    bool hang = false;       // write `raw`, then keep the connection open and say no more
    bool closeEarly = false; // write `raw`, then drop the connection at once
    int delayMs = 0;         // wait this long before answering
    QByteArray repeat;       // after `raw`, written again and again until the client goes away

    // A complete HTTP/1.1 reply with a JSON (or any) body.
    static ScriptedReply json(int status, const QByteArray &body, const QByteArray &contentType = "application/json");
    static ScriptedReply withHeaders(int status, const QList<QPair<QByteArray, QByteArray>> &headers,
                                     const QByteArray &body);
};

// What the server's TLS side offers; the defaults are those of any current server. A
// protocol or cipher below what OpenSSL's configuration allows needs that configuration
// lowered in the test program (see tests/api/lowered_openssl.cnf).
struct TlsOffer {
    QHostAddress address = QHostAddress::LocalHost; // QHostAddress::LocalHostIPv6: ::1 only
    QSsl::SslProtocol protocol = QSsl::SecureProtocols;
    QString ciphers;     // OpenSSL names joined by ':'; empty: Qt's defaults
    bool rsaKey = false; // an RSA certificate, which RSA key exchange needs; else EC
    bool requireClientCertificate = false;
};

// An HTTPS server on 127.0.0.1 with a certificate made for this run. Each connection
// carries one request; the handler scripts the reply. Every request is recorded.
class TestHttpsServer : public QObject {
public:
    using Handler = std::function<ScriptedReply(const RecordedRequest &)>;

    explicit TestHttpsServer(const TlsOffer &offer = {});
    ~TestHttpsServer() override;

    void setHandler(Handler handler) { m_handler = std::move(handler); }
    // Answers every request with the same reply.
    void reply(ScriptedReply scripted);
    // Answers by path: "/api/native/me" -> reply. Unknown paths get a 404.
    void route(QList<QPair<QByteArray, ScriptedReply>> routes);

    [[nodiscard]] quint16 port() const;
    [[nodiscard]] QUrl origin() const; // https://127.0.0.1:port, or https://[::1]:port
    [[nodiscard]] ApiEndpoint endpoint(std::chrono::milliseconds timeLimit = std::chrono::seconds(25)) const;
    [[nodiscard]] const QList<RecordedRequest> &requests() const { return m_requests; }
    [[nodiscard]] int requestCount(const QByteArray &path) const;
    [[nodiscard]] QSslCertificate certificate() const { return m_certificate; }

private:
    void serve(QTcpSocket *socket);
    static void answer(QTcpSocket *socket, const ScriptedReply &scripted);

    QSslServer *m_server;
    QSslCertificate m_certificate;
    QSslKey m_key;
    Handler m_handler;
    QList<RecordedRequest> m_requests;
};

} // namespace tavero::test
