#include "api/failures.h"
#include "api/tavero_api.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QTcpServer>
#include <QSslSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tavero {
namespace {

using test::ScriptedReply;
using test::TestHttpsServer;

class TaveroApiTest : public ::testing::Test {
protected:
    TaveroApi client(std::optional<QString> token = std::nullopt, std::chrono::milliseconds limit = 25s) {
        return TaveroApi(server.endpoint(limit), std::move(token));
    }

    TestHttpsServer server;
};

// Waits for a call and returns the exception it ended in (or nullptr).
std::exception_ptr failureOf(QCoro::Task<Json> task) {
    try {
        test::waitFor(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

std::string networkMessage(const std::exception_ptr &failure) {
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const NetworkException &e) {
        return e.message.toStdString();
    } catch (const std::exception &e) {
        return std::string("<not a NetworkException: ") + e.what() + ">";
    }
    return "<no failure>";
}

TEST_F(TaveroApiTest, SendsNoAuthorizationWithoutAToken) {
    for (const std::optional<QString> &token : {std::optional<QString>(), std::optional<QString>(QString())}) {
        test::waitFor(client(token).me());
        test::waitFor(client(token).login(QStringLiteral("a@b.in"), QStringLiteral("pw")));
    }
    ASSERT_EQ(server.requests().size(), 4);
    for (const auto &request : server.requests()) {
        EXPECT_EQ(request.header("Content-Type"), "application/json");
        EXPECT_EQ(request.header("Accept"), "application/json");
        EXPECT_FALSE(request.hasHeader("Authorization")) << request.path.toStdString();
        EXPECT_FALSE(request.hasHeader("Cookie"));
    }
}

TEST_F(TaveroApiTest, SendsTheBearerTokenOnGetAndPost) {
    const TaveroApi api = client(QStringLiteral("tok-ÄB 1"));
    test::waitFor(api.dashboard());
    test::waitFor(api.sendOtp(QStringLiteral("login"), QStringLiteral("9876543210")));
    ASSERT_EQ(server.requests().size(), 2);
    EXPECT_EQ(server.requests()[0].method, "GET");
    EXPECT_EQ(server.requests()[0].path, "/api/native/dashboard");
    EXPECT_EQ(server.requests()[1].method, "POST");
    EXPECT_EQ(server.requests()[1].path, "/api/native/otp/send");
    for (const auto &request : server.requests())
        EXPECT_EQ(request.header("Authorization"), QStringLiteral("Bearer tok-ÄB 1").toUtf8());
    // Content-Type comes first and Accept second, as built.
    const auto &headers = server.requests()[1].headers;
    qsizetype contentType = -1, accept = -1;
    for (qsizetype i = 0; i < headers.size(); ++i) {
        if (headers[i].first.compare("Content-Type", Qt::CaseInsensitive) == 0) contentType = i;
        if (headers[i].first.compare("Accept", Qt::CaseInsensitive) == 0) accept = i;
    }
    EXPECT_LT(contentType, accept);
}

TEST_F(TaveroApiTest, WritesEachRequestDocumentCompactAndInOrder) {
    const TaveroApi api = client();
    test::waitFor(api.login(QStringLiteral("owner@saffron.in"), QStringLiteral(" pa\"ss ")));
    test::waitFor(api.signup(QStringLiteral("e@x.in"), QStringLiteral("Asha Rao"), QStringLiteral("secret12"),
                              QStringLiteral("Dosa Café")));
    test::waitFor(api.sendOtp(QStringLiteral("login"), QStringLiteral("9876543210")));
    test::waitFor(api.verifyOtp(QStringLiteral("123456"), QStringLiteral("signup"), QStringLiteral("9876543210")));
    test::waitFor(api.registerWithProof(QStringLiteral("Asha"), QStringLiteral("proof-1"), QStringLiteral("Dosa × 2")));
    const QList<QByteArray> expected = {
        R"({"email":"owner@saffron.in","password":" pa\"ss "})",
        R"({"name":"Asha Rao","email":"e@x.in","password":"secret12","restaurant":"Dosa Café","kind":"restaurant"})",
        R"({"channel":"phone","intent":"login","phone":"9876543210"})",
        R"({"channel":"phone","intent":"signup","code":"123456","phone":"9876543210"})",
        R"({"proof":"proof-1","name":"Asha","restaurant":"Dosa × 2","kind":"restaurant"})",
    };
    const QList<QByteArray> paths = {"/api/native/login", "/api/native/signup", "/api/native/otp/send",
                                     "/api/native/otp/verify", "/api/native/otp/register"};
    ASSERT_EQ(server.requests().size(), expected.size());
    for (qsizetype i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(server.requests()[i].path, paths[i]);
        EXPECT_EQ(server.requests()[i].body, expected[i]); // UTF-8, non-ASCII as itself
        EXPECT_EQ(server.requests()[i].header("Content-Type"), "application/json");
    }
}

TEST_F(TaveroApiTest, ResolvesToTheReplyObject) {
    server.reply(ScriptedReply::json(200, "{\"stats\":{\"salesTodayLabel\":\"\xE2\x82\xB9" "1,24,500\"},\"b\":2.0}",
                                     "application/json; charset=utf-8"));
    const Json reply = test::waitFor(client(QStringLiteral("t")).dashboard());
    EXPECT_EQ(reply.dump(), R"({"stats":{"salesTodayLabel":"₹1,24,500"},"b":2.0})");
}

TEST_F(TaveroApiTest, LargeRepliesDecodeTheSameWay) {
    Json orders = Json::array();
    for (int i = 0; i < 5000; ++i) orders.push_back({{"table", "T" + std::to_string(i)}, {"totalLabel", "₹1,240"}});
    const Json dashboard = {{"stats", {{"orders", orders}}}};
    server.reply(ScriptedReply::json(200, QByteArray::fromStdString(dashboard.dump())));
    EXPECT_EQ(test::waitFor(client(QStringLiteral("t")).dashboard()), dashboard);

    server.reply(ScriptedReply::json(500, QByteArray::fromStdString(Json{{"error", std::string(100'000, 'x')}}.dump())));
    EXPECT_THROW(test::waitFor(client().me()), ApiException);
    server.reply(ScriptedReply::json(200, QByteArray(100'000, '[')));
    EXPECT_THROW(test::waitFor(client().me()), FormatFailure);
}

TEST_F(TaveroApiTest, ErrorStatusBecomesApiException) {
    server.reply(ScriptedReply::json(401, R"({"error":"Wrong e-mail or password."})"));
    try {
        test::waitFor(client().login(QStringLiteral("a"), QStringLiteral("b")));
        FAIL() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message, QStringLiteral("Wrong e-mail or password."));
        EXPECT_EQ(e.statusCode, 401);
    }
    server.reply(ScriptedReply::json(500, ""));
    try {
        test::waitFor(client().me());
        FAIL() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message, QStringLiteral("Something went wrong (500)."));
        EXPECT_EQ(e.statusCode, 500);
    }
}

TEST_F(TaveroApiTest, DecodingFailuresPassThrough) {
    server.reply(ScriptedReply::json(502, "<html><body>Bad gateway</body></html>", "text/html"));
    EXPECT_THROW(test::waitFor(client().me()), FormatFailure);
    server.reply(ScriptedReply::json(200, "[]"));
    EXPECT_THROW(test::waitFor(client().me()), TypeFailure);
}

TEST_F(TaveroApiTest, FollowsUpToFiveRedirects) {
    int hops = 0;
    int allowedHops = 5;
    server.setHandler([&](const test::RecordedRequest &request) {
        if (hops < allowedHops) {
            ++hops;
            return ScriptedReply::withHeaders(302, {{"Location", request.path}}, "");
        }
        return ScriptedReply::json(200, R"({"user":{"name":"Asha"}})");
    });
    EXPECT_EQ(test::waitFor(client().me())["user"]["name"], "Asha");
    EXPECT_EQ(server.requests().size(), 6);

    hops = 0;
    allowedHops = 6;
    EXPECT_EQ(networkMessage(failureOf(client().me())), messages::couldNotReach.toStdString());
}

TEST_F(TaveroApiTest, BrokenRepliesAreUnreachable) {
    const QList<ScriptedReply> broken = {
        {"this is not HTTP at all\r\n\r\n", false, false},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"user\":", false, true},
        {"", false, true},
    };
    for (const ScriptedReply &reply : broken) {
        server.reply(reply);
        EXPECT_EQ(networkMessage(failureOf(client().me())), messages::couldNotReach.toStdString()) << reply.raw.toStdString();
    }
}

TEST_F(TaveroApiTest, RefusedConnectionFailsAtOnce) {
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    const quint16 port = closed.serverPort();
    closed.close();
    ApiEndpoint endpoint = server.endpoint();
    endpoint.origin.setPort(port);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(networkMessage(failureOf(TaveroApi(endpoint, std::nullopt).me())), messages::couldNotReach.toStdString());
    EXPECT_LT(clock.elapsed(), 5000);
}

TEST_F(TaveroApiTest, UntrustedCertificateIsASecureChannelFailure) {
    ApiEndpoint endpoint = server.endpoint();
    endpoint.extraCaPem.clear(); // the system CAs do not know the test certificate
    try {
        test::waitFor(TaveroApi(endpoint, std::nullopt).me());
        FAIL() << "no failure";
    } catch (const SecureChannelFailure &e) {
        EXPECT_NE(std::string(e.what()).find("secure"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TaveroApiTest, LimitCoversASlowBodyNotJustInactivity) {
    // Headers at once, then one byte every 100 ms: never idle, yet never complete in time.
    server.setHandler([](const test::RecordedRequest &) {
        return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n", true};
    });
    QTimer trickle;
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        for (QTcpSocket *socket : server.findChildren<QSslSocket *>()) socket->write(" ");
    });
    trickle.start(100);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(networkMessage(failureOf(client({}, 1500ms).me())), messages::tookTooLong.toStdString());
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 4000);
}

TEST_F(TaveroApiTest, SilentServerTimesOutAfterTwentyFiveSeconds) {
    server.reply(ScriptedReply{{}, true});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(networkMessage(failureOf(client().me())), messages::tookTooLong.toStdString());
    EXPECT_GE(clock.elapsed(), 25'000);
    EXPECT_LT(clock.elapsed(), 30'000); // not long after, even on a loaded machine
}

} // namespace
} // namespace tavero
