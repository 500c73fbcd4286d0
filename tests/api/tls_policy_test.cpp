// The client's own TLS policy, from a process started with an environment that asks for
// less (see tests/CMakeLists.txt): OPENSSL_CONF names a configuration that lowers every TLS
// context to TLS 1.0, every cipher and security level 0, and SSLKEYLOGFILE names a file
// for the session secrets. The servers here use that lowered configuration to offer old
// protocols and ciphers; a Qt client checks that each really does, and TaveroApi must
// refuse every one.
#include "api/tavero_api.h"
#include "core/failures.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <QFile>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <sys/socket.h>

#include <functional>

#include <gtest/gtest.h>

namespace tavero {
namespace {

using test::TestHttpsServer;
using test::TlsOffer;

// "resolved", "NetworkException: <message>", "SecureChannelFailure", or another failure's text.
std::string outcomeOf(QCoro::Task<Json> task) {
    try {
        test::waitFor(std::move(task));
    } catch (const NetworkException &e) {
        return "NetworkException: " + e.message.toStdString();
    } catch (const SecureChannelFailure &) {
        return "SecureChannelFailure";
    } catch (const std::exception &e) {
        return std::string("other failure: ") + e.what();
    }
    return "resolved";
}

const std::string couldNotReach = "NetworkException: " + messages::couldNotReach.toStdString();

// A value of the environment the program was started with. The client drops SSLKEYLOGFILE
// from the live environment as it loads; /proc keeps the one the process began with.
QByteArray startingEnvironment(const QByteArray &name) {
    QFile file(QStringLiteral("/proc/self/environ"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    for (const QByteArray &entry : file.readAll().split('\0'))
        if (entry.startsWith(name + '=')) return entry.mid(name.size() + 1);
    return {};
}

// Whether a Qt client that accepts what the server offers completes a handshake with it.
bool qtClientConnects(const TestHttpsServer &server, QSsl::SslProtocol protocol) {
    QSslSocket socket;
    QSslConfiguration tls = socket.sslConfiguration();
    tls.setProtocol(protocol);
    tls.setPeerVerifyMode(QSslSocket::VerifyNone);
    socket.setSslConfiguration(tls);
    bool ended = false;
    QObject::connect(&socket, &QSslSocket::encrypted, [&] { ended = true; });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred, [&] { ended = true; });
    socket.connectToHostEncrypted(server.origin().host(), server.port());
    return QTest::qWaitFor([&] { return ended; }, 10'000) && socket.isEncrypted();
}

TEST(TlsPolicyTest, TheEnvironmentLowersOpenSslForThisProgram) {
    ASSERT_EQ(qgetenv("OPENSSL_CONF"), TAVERO_LOWERED_OPENSSL_CONF) << "run through ctest, which sets it";
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    TestHttpsServer old({.protocol = QSsl::TlsV1_0});
    EXPECT_TRUE(qtClientConnects(old, QSsl::TlsV1_0)); // else the refusals below prove nothing
    QT_WARNING_POP
}

struct Offer {
    const char *name;
    TlsOffer tls;
    QSsl::SslProtocol clientProtocol; // what the Qt client asks for to show the server offers it
    bool accepted;
};

QT_WARNING_PUSH
QT_WARNING_DISABLE_DEPRECATED
const Offer offers[] = {
    {"only TLS 1.0", {.protocol = QSsl::TlsV1_0}, QSsl::TlsV1_0, false},
    {"only TLS 1.1", {.protocol = QSsl::TlsV1_1}, QSsl::TlsV1_1, false},
    {"only AES128-SHA: RSA key exchange, no forward secrecy",
     {.protocol = QSsl::TlsV1_2, .ciphers = QStringLiteral("AES128-SHA"), .rsaKey = true},
     QSsl::TlsV1_2,
     false},
    {"only ECDHE-ECDSA-AES128-SHA: forward secret, not AEAD",
     {.protocol = QSsl::TlsV1_2, .ciphers = QStringLiteral("ECDHE-ECDSA-AES128-SHA")},
     QSsl::TlsV1_2,
     false},
    {"TLS 1.2 with ECDHE-ECDSA-AES128-GCM-SHA256",
     {.protocol = QSsl::TlsV1_2, .ciphers = QStringLiteral("ECDHE-ECDSA-AES128-GCM-SHA256")},
     QSsl::TlsV1_2,
     true},
    {"TLS 1.2 with ECDHE-RSA-CHACHA20-POLY1305",
     {.protocol = QSsl::TlsV1_2, .ciphers = QStringLiteral("ECDHE-RSA-CHACHA20-POLY1305"), .rsaKey = true},
     QSsl::TlsV1_2,
     true},
    {"TLS 1.3", {.protocol = QSsl::TlsV1_3}, QSsl::TlsV1_3, true},
};
QT_WARNING_POP

TEST(TlsPolicyTest, OnlyTls12OrLaterWithForwardSecretAeadCiphers) {
    for (const Offer &offer : offers) {
        TestHttpsServer server(offer.tls);
        EXPECT_TRUE(qtClientConnects(server, offer.clientProtocol)) << offer.name << ": the server offers nothing";
        EXPECT_EQ(outcomeOf(TaveroApi(server.endpoint(), std::nullopt).me()),
                  offer.accepted ? "resolved" : "SecureChannelFailure")
            << offer.name;
        EXPECT_EQ(server.requests().size(), offer.accepted ? 1 : 0) << offer.name;
    }
}

// A name that resolves to 127.0.0.1 and ::1 (libcurl resolves "localhost" itself, IPv4 first),
// with nothing listening on 127.0.0.1: the first connect is refused and leaves its errno
// behind, then ::1 answers. How ::1 ends the handshake alone decides the failure.
QUrl afterARefusedAddress(quint16 port) {
    QTcpServer probe;
    EXPECT_TRUE(probe.listen(QHostAddress::LocalHost, port)) << "127.0.0.1:" << port << " is taken";
    probe.close();
    return QUrl(QStringLiteral("https://localhost:%1").arg(port));
}

TEST(TlsPolicyTest, ARefusedHandshakeIsASecureChannelFailureWhateverCameBefore) {
    struct Case {
        const char *name;
        TlsOffer tls;
    };
    QT_WARNING_PUSH
    QT_WARNING_DISABLE_DEPRECATED
    const Case cases[] = {
        {"the server offers only TLS 1.1", {.protocol = QSsl::TlsV1_1}},
        {"the server offers only AES128-SHA",
         {.protocol = QSsl::TlsV1_2, .ciphers = QStringLiteral("AES128-SHA"), .rsaKey = true}},
    };
    QT_WARNING_POP
    for (Case c : cases) {
        c.tls.address = QHostAddress::LocalHostIPv6;
        TestHttpsServer server(c.tls);
        ApiEndpoint endpoint = server.endpoint();
        endpoint.origin = afterARefusedAddress(server.port());
        EXPECT_EQ(outcomeOf(TaveroApi(endpoint, std::nullopt).me()), "SecureChannelFailure") << c.name;
        EXPECT_TRUE(server.requests().isEmpty()) << c.name;
    }
}

// A server on ::1 that reads the client's hello and then does one thing to the connection.
class HandshakeEnder {
public:
    explicit HandshakeEnder(std::function<void(QTcpSocket *)> end) {
        EXPECT_TRUE(m_server.listen(QHostAddress::LocalHostIPv6, 0));
        QObject::connect(&m_server, &QTcpServer::newConnection, [this, end = std::move(end)] {
            QTcpSocket *socket = m_server.nextPendingConnection();
            QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket, end] {
                socket->readAll();
                end(socket);
            });
        });
    }
    [[nodiscard]] quint16 port() const { return m_server.serverPort(); }

private:
    QTcpServer m_server;
};

std::string outcomeAfterARefusedAddress(const HandshakeEnder &server) {
    ApiEndpoint endpoint = TestHttpsServer().endpoint();
    endpoint.origin = afterARefusedAddress(server.port());
    return outcomeOf(TaveroApi(endpoint, std::nullopt).me());
}

// A TLS 1.2 record holding one fatal alert. Qt's server, refusing a client certificate,
// closes the connection without sending its alert, so the refusal is written here by hand,
// as a server that asks for a certificate (or finds nothing in common) sends it.
QByteArray fatalAlert(char description) { return QByteArray("\x15\x03\x03\x00\x02\x02", 6) + description; }

TEST(TlsPolicyTest, AnAlertAnsweringTheHelloIsASecureChannelFailureWhateverCameBefore) {
    for (const char description : {'\x74' /* certificate required */, '\x28' /* handshake failure */}) {
        const HandshakeEnder server([description](QTcpSocket *socket) {
            socket->write(fatalAlert(description));
            socket->disconnectFromHost();
        });
        EXPECT_EQ(outcomeAfterARefusedAddress(server), "SecureChannelFailure") << int(description);
    }
}

TEST(TlsPolicyTest, AHandshakeCutByThePeerIsStillUnreachable) {
    for (const bool reset : {false, true}) {
        const HandshakeEnder server([reset](QTcpSocket *socket) {
            if (reset) { // no lingering: the kernel answers with a reset
                const linger now{1, 0};
                setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER, &now, sizeof now);
            }
            socket->abort();
        });
        EXPECT_EQ(outcomeAfterARefusedAddress(server), couldNotReach) << (reset ? "reset" : "closed");
    }
}

TEST(TlsPolicyTest, TheKeyLogFileNamedAtStartIsNeverWritten) {
    const QByteArray path = startingEnvironment("SSLKEYLOGFILE");
    ASSERT_FALSE(path.isEmpty()) << "run through ctest, which sets SSLKEYLOGFILE";
    QFile::remove(QString::fromLocal8Bit(path));
    TestHttpsServer server;
    EXPECT_EQ(outcomeOf(TaveroApi(server.endpoint(), QStringLiteral("secret-token")).me()), "resolved");
    EXPECT_FALSE(QFile::exists(QString::fromLocal8Bit(path)));
}

TEST(TlsPolicyTest, AKeyLogFileNamedLaterGetsNoSecret) {
    // Set after the client's library was loaded (and, run on its own, before libcurl starts):
    // libcurl then opens the file, but no connection hands it a secret.
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("keys.log"));
    qputenv("SSLKEYLOGFILE", QFile::encodeName(path));
    TestHttpsServer server;
    EXPECT_EQ(outcomeOf(TaveroApi(server.endpoint(), QStringLiteral("secret-token")).me()), "resolved");
    EXPECT_EQ(QFileInfo(path).size(), 0) << "the key log holds secrets";
    qunsetenv("SSLKEYLOGFILE");
}

} // namespace
} // namespace tavero
