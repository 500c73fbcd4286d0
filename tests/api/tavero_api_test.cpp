/*
 * Runs the API client against a local HTTPS server and checks both ends of a call: the requests
 * that reached the wire and the JSON or exception the caller got back. A test scripts the server's
 * answer with a fixed reply or a handler, waits for the call to finish, and then reads the
 * requests the server recorded. Failures are turned into one line of text, so a wrong exception
 * type shows up as a readable string mismatch. The server keeps its record of requests for the
 * whole test, so tests that make several calls take a count beforehand and subtract it. The later
 * tests build their own gzip, zlib and chunked bytes to check how compressed bodies are decoded,
 * and how a dashboard is decoded into a desk.
 */
#include "api/https_exchange.h"
#include "api/tavero_api.h"
#include "core/failures.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <QCoro/QCoroTask>
#include <QElapsedTimer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <set>
#include <string_view>

#include <zlib.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace tavero {
namespace {

using test::ScriptedReply;
using test::TestHttpsServer;

// GoogleTest builds a new fixture object for each test, so the server's script and its recorded
// requests start over every time and tests do not see each other's traffic.
class TaveroApiTest : public ::testing::Test {
protected:
    // Each call builds a new client on the same server. The default limit of 25 seconds is the one
    // SilentServerTimesOutAfterTwentyFiveSeconds measures, so changing it here breaks the bounds
    // there.
    TaveroApi client(std::optional<QString> token = std::nullopt, std::chrono::milliseconds limit = 25s) {
        return TaveroApi(server.endpoint(limit), std::move(token));
    }
    // Paths come in the order the server recorded them and include redirect hops, so a request
    // sent twice appears as a repeated entry.
    QList<QByteArray> requestedPaths() const {
        QList<QByteArray> paths;
        for (const auto &request : server.requests())
            paths << request.path;
        return paths;
    }

    // Setting another reply or handler does not clear the recorded requests. A test with several
    // rounds has to compare against a count taken before the round.
    TestHttpsServer server;
};

// Waits for a call and returns the exception it ended in (or nullptr).
std::exception_ptr failureOf(QCoro::Task<Json> task) {
    try {
        // The exception of the call comes out of waitFor, so the wait itself has to sit inside the
        // try.
        test::waitFor(std::move(task));
    } catch (...) {
        // The exception_ptr keeps the exception object alive after this handler ends, which lets
        // outcomeOf and networkMessage throw it again later.
        return std::current_exception();
    }
    return nullptr;
}

// How a call ended, in one comparable line: "ApiException 418: Refused.",
// "NetworkException: Could not reach ...", "ReplyTooLarge: ...", "resolved".
std::string outcomeOf(const std::exception_ptr &failure) {
    // A null pointer has to be dealt with first, because std::rethrow_exception must not be given
    // one.
    if (!failure) return "resolved";
    try {
        // Throwing again is how the concrete type is recovered from the pointer. Handlers are
        // tried from top to bottom, so std::exception has to stay last or it would take the types
        // derived from it. Something that is not a std::exception leaves this function as an
        // exception.
        std::rethrow_exception(failure);
    } catch (const ApiException &e) {
        return "ApiException " + std::to_string(e.statusCode) + ": " + e.message.toStdString();
    } catch (const NetworkException &e) {
        return "NetworkException: " + e.message.toStdString();
    } catch (const ReplyTooLarge &e) {
        return std::string("ReplyTooLarge: ") + e.what();
    } catch (const SecureChannelFailure &e) {
        return std::string("SecureChannelFailure: ") + e.what();
    } catch (const std::exception &e) {
        return std::string("other failure: ") + e.what();
    }
}

// Gives the bare message of a NetworkException, for comparing with the texts in messages. The two
// results in angle brackets stand for another exception and for no exception, so a wrong ending
// fails the comparison and says what happened instead.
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
    // Covers both an absent token and a present one holding a null string, which must count as no
    // token too. Two tokens times two calls make the four requests expected below.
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
    // The token has a non-ASCII letter and a space on purpose: it has to arrive as UTF-8 and
    // otherwise unchanged.
    const TaveroApi api = client(QStringLiteral("tok-ÄB 1"));
    test::waitFor(api.dashboard());
    test::waitFor(api.sendOtp(QStringLiteral("login"), QStringLiteral("9876543210")));
    // ASSERT ends the test here on a wrong count, so the indexing below cannot run past the end of
    // the list.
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
    // The spaces around the password must survive, and its quote must come out escaped as \", so
    // the client may neither trim nor paste the text in raw.
    test::waitFor(api.login(QStringLiteral("owner@saffron.in"), QStringLiteral(" pa\"ss ")));
    // The arguments are e-mail, name, password, restaurant, but the document is written with the
    // name first. All four are strings, so a swapped pair would compile and show up only in the
    // bytes compared below.
    test::waitFor(api.signup(QStringLiteral("e@x.in"), QStringLiteral("Asha Rao"), QStringLiteral("secret12"),
                             QStringLiteral("Dosa Café")));
    test::waitFor(api.sendOtp(QStringLiteral("login"), QStringLiteral("9876543210")));
    // Here too the argument order (code, intent, phone) differs from the order in the document
    // (channel, intent, code, phone).
    test::waitFor(api.verifyOtp(QStringLiteral("123456"), QStringLiteral("signup"), QStringLiteral("9876543210")));
    test::waitFor(api.registerWithProof(QStringLiteral("Asha"), QStringLiteral("proof-1"), QStringLiteral("Dosa × 2")));
    // These are compared byte for byte, so member order and the lack of whitespace count. The
    // channel and kind members come from the client, as no argument supplies them.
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
    // The literal is split after \xB9 because a hex escape takes as many hex digits as follow it:
    // joined up, the 1 of 1,24,500 would become part of the escape. The three escaped bytes are
    // the UTF-8 form of ₹.
    server.reply(ScriptedReply::json(200,
                                     "{\"stats\":{\"salesTodayLabel\":\"\xE2\x82\xB9"
                                     "1,24,500\"},\"b\":2.0}",
                                     "application/json; charset=utf-8"));
    const Json reply = test::waitFor(client(QStringLiteral("t")).dashboard());
    // The text shows two things a comparison of values could miss: the members stay in arrival
    // order, stats before b, where sorting would swap them, and 2.0 does not turn into 2.
    EXPECT_EQ(reply.dump(), R"({"stats":{"salesTodayLabel":"₹1,24,500"},"b":2.0})");
}

TEST_F(TaveroApiTest, LargeRepliesDecodeTheSameWay) {
    Json orders = Json::array();
    // With about 40 bytes per order this makes a body of roughly 200 KB, far larger than the
    // replies in the tests above.
    for (int i = 0; i < 5000; ++i)
        orders.push_back({{"table", "T" + std::to_string(i)}, {"totalLabel", "₹1,240"}});
    const Json dashboard = {{"stats", {{"orders", orders}}}};
    server.reply(ScriptedReply::json(200, QByteArray::fromStdString(dashboard.dump())));
    EXPECT_EQ(test::waitFor(client(QStringLiteral("t")).dashboard()), dashboard);

    // A long error text must not change how the failure is classed: status 500 with an error
    // member is still an ApiException.
    server.reply(
        ScriptedReply::json(500, QByteArray::fromStdString(Json{{"error", std::string(100'000, 'x')}}.dump())));
    EXPECT_THROW(test::waitFor(client().me()), ApiException);
    // This is 100,000 nested arrays that are never closed. The parser has to cope with the depth
    // and report the incomplete text as a FormatFailure.
    server.reply(ScriptedReply::json(200, QByteArray(100'000, '[')));
    EXPECT_THROW(test::waitFor(client().me()), FormatFailure);
}

TEST_F(TaveroApiTest, ErrorStatusBecomesApiException) {
    server.reply(ScriptedReply::json(401, R"({"error":"Wrong e-mail or password."})"));
    // A try block is used instead of EXPECT_THROW because the fields of the exception are checked
    // as well. FAIL leaves the test function if the call resolves.
    try {
        test::waitFor(client().login(QStringLiteral("a"), QStringLiteral("b")));
        FAIL() << "no failure";
    } catch (const ApiException &e) {
        EXPECT_EQ(e.message, QStringLiteral("Wrong e-mail or password."));
        EXPECT_EQ(e.statusCode, 401);
    }
    // With an empty body there is no error text to pass on, so the message is made from the status
    // code.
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
    // A body that is not JSON wins over the error status: the caller gets a FormatFailure and not
    // an ApiException with 502. The empty 500 body in the test above is a different case and does
    // become an ApiException.
    server.reply(ScriptedReply::json(502, "<html><body>Bad gateway</body></html>", "text/html"));
    EXPECT_THROW(test::waitFor(client().me()), FormatFailure);
    // This is valid JSON, but the outermost value is an array. That is a TypeFailure, distinct
    // from text that does not parse.
    server.reply(ScriptedReply::json(200, "[]"));
    EXPECT_THROW(test::waitFor(client().me()), TypeFailure);
}

TEST_F(TaveroApiTest, FollowsUpToFiveRedirects) {
    // Each hop names the next by its path, so what is counted is distinct hops: a request
    // sent twice would show up as a duplicate path, not as one more hop.
    int allowedHops = 5;
    // The handler captures allowedHops by reference, so raising it further down changes the
    // server's behaviour without a new handler.
    server.setHandler([&](const test::RecordedRequest &request) {
        // The number after /hop/ is the hop count, and the API path itself counts as 0. With
        // allowedHops at 5, /api/native/me redirects to /hop/1 and so on until /hop/5, where 5 < 5
        // fails and the JSON is sent: five redirects, six requests.
        const int hop = request.path.startsWith("/hop/") ? request.path.mid(5).toInt() : 0;
        if (hop < allowedHops)
            return ScriptedReply::withHeaders(302, {{"Location", "/hop/" + QByteArray::number(hop + 1)}}, "");
        return ScriptedReply::json(200, R"({"user":{"name":"Asha"}})");
    });
    EXPECT_EQ(test::waitFor(client().me())["user"]["name"], "Asha");
    const QList<QByteArray> fiveHops = {"/api/native/me", "/hop/1", "/hop/2", "/hop/3", "/hop/4", "/hop/5"};
    EXPECT_EQ(requestedPaths(), fiveHops);

    const qsizetype before = server.requests().size();
    // Now /hop/5 answers with one more redirect. The client has used up its five by then and
    // fails, having sent the first request plus five hops.
    allowedHops = 6;
    EXPECT_EQ(networkMessage(failureOf(client().me())), messages::couldNotReach.toStdString());
    EXPECT_EQ(server.requests().size() - before, 6); // the sixth redirect is not followed
}

TEST_F(TaveroApiTest, RedirectsKeepOrDropTheBodyAsBrowsersDo) {
    // 307 requires the same method and body to be sent again, while 303 turns the follow-up into a
    // GET without a body. Requests 0 and 1 are the login pair, 2 and 3 the OTP pair.
    server.setHandler([](const test::RecordedRequest &request) {
        if (request.path == "/api/native/login") return ScriptedReply::withHeaders(307, {{"Location", "/again"}}, "");
        if (request.path == "/api/native/otp/send") return ScriptedReply::withHeaders(303, {{"Location", "/seen"}}, "");
        return ScriptedReply::json(200, "{}");
    });
    test::waitFor(client().login(QStringLiteral("a@b.in"), QStringLiteral("pw")));
    test::waitFor(client().sendOtp(QStringLiteral("login"), QStringLiteral("9876543210")));
    ASSERT_EQ(server.requests().size(), 4);
    EXPECT_EQ(server.requests()[1].method, "POST");
    EXPECT_EQ(server.requests()[1].body, server.requests()[0].body);
    EXPECT_EQ(server.requests()[3].method, "GET");
    EXPECT_TRUE(server.requests()[3].body.isEmpty());
}

TEST_F(TaveroApiTest, BrokenRepliesAreUnreachable) {
    // In order: bytes that are no HTTP reply, a body that stops after 8 of the 100 bytes it
    // declared, and a connection closed without a single byte. All three must read to the caller
    // as the same unreachable service.
    const QList<ScriptedReply> broken = {
        {"this is not HTTP at all\r\n\r\n", false, false},
        {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 100\r\n\r\n{\"user\":", false, true},
        {"", false, true},
    };
    for (const ScriptedReply &reply : broken) {
        server.reply(reply);
        EXPECT_EQ(networkMessage(failureOf(client().me())), messages::couldNotReach.toStdString())
            << reply.raw.toStdString();
    }
}

TEST_F(TaveroApiTest, RefusedConnectionFailsAtOnce) {
    // Listening on port 0 lets the system pick a free port. Once the socket is closed again that
    // port is known and nobody listens on it, so connecting to it is refused.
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
    // The certificate is checked during the TLS handshake, before HTTP begins, so no request may
    // have reached the server.
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(TaveroApiTest, LimitCoversASlowBodyNotJustInactivity) {
    // Headers at once, then one byte every 100 ms: never idle, yet never complete in time.
    // The bytes go out only once the headers have: before that they would break the TLS
    // handshake or the status line on a slow machine.
    bool answered = false;
    server.setHandler([&answered](const test::RecordedRequest &) {
        answered = true;
        return ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 1000\r\n\r\n", true};
    });
    QTimer trickle;
    // Writes one space to every connection that has finished its handshake. At one byte per 100 ms
    // the declared 1000 bytes would need about 100 seconds, so the limit of 1.5 seconds runs out
    // in the middle of the body.
    QObject::connect(&trickle, &QTimer::timeout, [&] {
        if (!answered) return;
        for (QSslSocket *socket : server.findChildren<QSslSocket *>())
            if (socket->isEncrypted()) socket->write(" ");
    });
    trickle.start(100);
    QElapsedTimer clock;
    clock.start();
    // The empty braces are an absent token. A limit that restarted with each byte received would
    // not end this call in time, and the upper bound below would fail.
    EXPECT_EQ(networkMessage(failureOf(client({}, 1500ms).me())), messages::tookTooLong.toStdString());
    // The lower bound sits 100 ms under the limit to allow for timer inaccuracy, and the upper one
    // leaves room for a slow machine.
    EXPECT_GE(clock.elapsed(), 1400);
    EXPECT_LT(clock.elapsed(), 4000);
}

TEST_F(TaveroApiTest, SilentServerTimesOutAfterTwentyFiveSeconds) {
    // Nothing is sent and the connection stays open, so the time limit is what has to end the
    // call.
    server.reply(ScriptedReply{{}, true});
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(networkMessage(failureOf(client().me())), messages::tookTooLong.toStdString());
    EXPECT_GE(clock.elapsed(), 25'000);
    EXPECT_LT(clock.elapsed(), 30'000); // not long after, even on a loaded machine
}

TEST_F(TaveroApiTest, EveryErrorStatusIsAnApiExceptionWhateverTheStackMakesOfIt) {
    // Every status from 400 to 599, those an HTTP stack may take for its own (400, 407, 418)
    // among them, reaches the caller as the service's refusal, on GET and POST alike.
    std::vector<std::string> wrong;
    // Each status gets two rounds: a GET whose body has an error text, then a POST with an empty
    // body that needs the fallback message. Status 418 must give "ApiException 418: Refused 418."
    // and then "ApiException 418: Something went wrong (418)."
    for (int status = 400; status <= 599; ++status) {
        const std::string text = "Refused " + std::to_string(status) + ".";
        server.reply(ScriptedReply::json(status, QByteArray::fromStdString(Json{{"error", text}}.dump())));
        const std::string got = outcomeOf(failureOf(client(QStringLiteral("t")).me()));
        // Mismatches are collected and checked once at the end, so a single run lists all the
        // statuses that went wrong.
        if (got != "ApiException " + std::to_string(status) + ": " + text) wrong.push_back(got);

        server.reply(ScriptedReply::json(status, ""));
        const std::string fallback =
            outcomeOf(failureOf(client().sendOtp(QStringLiteral("login"), QStringLiteral("98"))));
        if (fallback !=
            "ApiException " + std::to_string(status) + ": Something went wrong (" + std::to_string(status) + ").")
            wrong.push_back(fallback);
    }
    EXPECT_TRUE(wrong.empty()) << ::testing::PrintToString(wrong);
}

TEST_F(TaveroApiTest, EachCallPutsExactlyOneRequestOnTheWire) {
    struct Broken {
        const char *name;
        ScriptedReply reply;
    };
    // The last case has a complete 500 status line but a body that breaks off. It must count as a
    // network failure, because the service's answer never arrived whole.
    const Broken cases[] = {
        {"closes after reading the request", {"", false, true}},
        {"closes inside the headers", {"HTTP/1.1 200 OK\r\nContent-Ty", false, true}},
        {"closes inside the body", {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n{\"user\":", false, true}},
        {"closes inside an error body", {"HTTP/1.1 500 Oops\r\nContent-Length: 100\r\n\r\n{", false, true}},
    };
    for (const Broken &broken : cases) {
        server.reply(broken.reply);
        for (const bool post : {false, true}) {
            // HTTP stacks may repeat a request by themselves when a connection drops. The
            // difference in the count must be exactly 1, as a repeated POST could carry out its
            // action twice.
            const qsizetype before = server.requests().size();
            const TaveroApi api = client(QStringLiteral("t"));
            const auto failure = failureOf(post ? api.sendOtp(QStringLiteral("login"), QStringLiteral("9876543210"))
                                                : api.me());
            EXPECT_EQ(outcomeOf(failure), "NetworkException: " + messages::couldNotReach.toStdString()) << broken.name;
            EXPECT_EQ(server.requests().size() - before, 1) << broken.name << (post ? ", POST" : ", GET");
        }
    }
}

TEST_F(TaveroApiTest, SendsExactlyItsOwnHeadersInTheirOrder) {
    const TaveroApi api = client(QStringLiteral("tok-1"));
    test::waitFor(api.dashboard());
    test::waitFor(api.login(QStringLiteral("a@b.in"), QStringLiteral("pw")));
    // What the HTTPS client adds by itself, and may: Host (required by HTTP/1.1),
    // Accept-Encoding (the encodings it can decode), Content-Length (the POST body),
    // Connection and User-Agent (allowed, though this client sends neither).
    const std::set<QByteArray> addedByTheClient = {"host", "accept-encoding", "content-length", "connection",
                                                   "user-agent"};
    // The GET must carry Content-Type as well, even though it has no body: both requests are held
    // to this same list.
    const QList<QPair<QByteArray, QByteArray>> ours = {
        {"Content-Type", "application/json"}, {"Accept", "application/json"}, {"Authorization", "Bearer tok-1"}};
    ASSERT_EQ(server.requests().size(), 2);
    for (const auto &request : server.requests()) {
        QList<QPair<QByteArray, QByteArray>> rest;
        // Header names are case-insensitive, so they are lowered before the lookup. What is left
        // is compared as a list, which catches a wrong order, a duplicate, and any header that is
        // in neither list.
        for (const auto &header : request.headers)
            if (!addedByTheClient.count(header.first.toLower())) rest << header;
        EXPECT_EQ(rest, ours) << request.method.toStdString(); // no Cache-Control, Pragma, Expect, Cookie
        // Host was filtered out above as merely permitted, so its presence needs a check of its
        // own.
        EXPECT_TRUE(request.hasHeader("Host"));
    }
}

TEST_F(TaveroApiTest, ATokenWithAControlCharacterIsNeverSent) {
    // Besides line breaks this covers DEL (0x7F) and U+0085, which a test for codes below 0x20
    // would let through.
    const QList<QString> tokens = {QStringLiteral("tok\r\nX-Injected: 1"), QStringLiteral("tok\n"),
                                   QStringLiteral("tok\x01"), QStringLiteral("tok\x7f"),
                                   QStringLiteral("tok") + QChar(0x85)};
    for (const QString &token : tokens)
        test::waitFor(client(token).me());
    ASSERT_EQ(server.requests().size(), tokens.size());
    for (const auto &request : server.requests()) {
        EXPECT_FALSE(request.hasHeader("Authorization"));
        EXPECT_FALSE(request.hasHeader("X-Injected"));
    }
    // The opposite check: a space and a non-ASCII letter are allowed, so the rule must not be
    // narrowed to plain ASCII.
    EXPECT_TRUE(TaveroApi::fitsInAHeader(QStringLiteral("tok-ÄB 1")));
}

TEST_F(TaveroApiTest, ATokenWhoseHeaderLineWouldPassTheHeaderBoundIsNeverSent) {
    // The fixed text around the token is 24 bytes: 22 for the header name, colon, scheme and
    // spaces, and 2 for the line ending. The longest token that fits is therefore the header bound
    // minus 24.
    const qsizetype aroundTheToken = qsizetype(std::string_view("Authorization: Bearer \r\n").size());
    const qsizetype longest = qsizetype(maxReplyHeaderBytes) - aroundTheToken;
    struct Case {
        const char *name;
        QString token;
        bool sent;
    };
    // The bound counts UTF-8 bytes, not characters. In the third case é takes two bytes, so
    // longest - 1 letters plus é are still longest characters but longest + 1 bytes, one too many.
    const Case cases[] = {
        {"the longest that fits", QString(longest, QLatin1Char('a')), true},
        {"one byte longer", QString(longest + 1, QLatin1Char('a')), false},
        {"one byte longer in UTF-8", QString(longest - 1, QLatin1Char('a')) + QChar(0xE9), false},
        {"200 KiB", QString(200 * 1024, QLatin1Char('a')), false},
    };
    server.reply(ScriptedReply::json(200, "{}"));
    for (const Case &c : cases) {
        // The predicate and the behaviour on the wire are checked with the same token, so the two
        // cannot drift apart.
        EXPECT_EQ(TaveroApi::fitsInAHeader(c.token), c.sent) << c.name;
        const qsizetype before = server.requests().size();
        // Each call ends at once, with or without the token, far within its time limit.
        EXPECT_EQ(outcomeOf(failureOf(client(c.token, 10s).me())), "resolved") << c.name;
        EXPECT_EQ(outcomeOf(failureOf(client(c.token, 10s).login(QStringLiteral("a@b.in"), QStringLiteral("pw")))),
                  "resolved")
            << c.name;
        ASSERT_EQ(server.requests().size() - before, 2) << c.name;
        for (qsizetype i = before; i < server.requests().size(); ++i) {
            const auto &request = server.requests()[i];
            if (c.sent)
                EXPECT_EQ(request.header("Authorization"), "Bearer " + c.token.toUtf8()) << c.name;
            else
                EXPECT_FALSE(request.hasHeader("Authorization")) << c.name;
        }
    }
}

TEST_F(TaveroApiTest, ARedirectNeverCarriesTheCredentialsOffTheOrigin) {
    TestHttpsServer elsewhere; // another origin, trusted, that must hear nothing
    ApiEndpoint endpoint = server.endpoint();
    // The client is made to accept the second server's certificate. If it did follow a redirect
    // there, the request would get through and be recorded, so an empty record is not just a
    // failed handshake.
    endpoint.extraCaPem += elsewhere.certificate().toPem();
    const QByteArray port = QByteArray::number(server.port());
    struct Case {
        const char *name;
        int status;
        QByteArray location;
        bool post;
    };
    // The origin is scheme, host and port as written, so localhost counts as foreign even though
    // it leads to the same server. The last target has no scheme of its own and takes https from
    // the request, which makes its user info the reason for refusal.
    const Case cases[] = {
        {"302 to another port", 302, elsewhere.origin().toEncoded() + "/api/native/dashboard", false},
        {"307 to another port, with the password", 307, elsewhere.origin().toEncoded() + "/api/native/login", true},
        {"308 to another host name, same server", 308, "https://localhost:" + port + "/api/native/me", false},
        {"302 to plain http", 302, "http://127.0.0.1:" + port + "/api/native/me", false},
        // The same origin, but libcurl would log in with the user info on its own.
        {"302 on the origin with user info", 302, "https://user:pw@127.0.0.1:" + port + "/api/native/me", false},
        {"307 on the origin with a user name, with the password", 307,
         "https://user@127.0.0.1:" + port + "/api/native/login", true},
        {"302 to a scheme-relative target with user info", 302, "//user:pw@127.0.0.1:" + port + "/api/native/me",
         false},
    };
    // Every case runs with and without a token, because refusing must not depend on one being set:
    // a login body carries the password either way.
    for (const Case &c : cases)
        for (const std::optional<QString> &token :
             {std::optional<QString>(QStringLiteral("secret-token")), std::optional<QString>()}) {
            server.reply(ScriptedReply::withHeaders(c.status, {{"Location", c.location}}, ""));
            const qsizetype before = server.requests().size();
            const TaveroApi api(endpoint, token);
            const auto failure = failureOf(c.post ? api.login(QStringLiteral("a@b.in"), QStringLiteral("pw"))
                                                  : api.dashboard());
            EXPECT_EQ(outcomeOf(failure), "NetworkException: " + messages::couldNotReach.toStdString()) << c.name;
            // One request means the redirect was refused before anything was sent to its target.
            // For targets on this same server, this count is what would reveal a second request.
            EXPECT_EQ(server.requests().size() - before, 1) << c.name;
        }
    for (const auto &request : server.requests())
        EXPECT_FALSE(request.header("Authorization").startsWith("Basic")) << request.path.toStdString();
    EXPECT_TRUE(elsewhere.requests().isEmpty());
}

TEST_F(TaveroApiTest, TwoDifferentContentLengthsAreABrokenReply) {
    // libcurl takes the last of several lengths; where the body ends is then a guess.
    struct Case {
        const char *name;
        QByteArray lengths; // the Content-Length header lines
        QByteArray body;
        bool broken;
    };
    // The body {}{"a":1} is 9 bytes long and its first 2 bytes are a complete object. Reading 2
    // bytes would thus give a plausible reply, and the call must fail whichever length comes last.
    // Repeating one and the same value is harmless and must still resolve.
    const Case cases[] = {
        {"two fields, the last shorter", "Content-Length: 9\r\nContent-Length: 2\r\n", R"({}{"a":1})", true},
        {"two fields, the last longer", "Content-Length: 2\r\nContent-Length: 9\r\n", R"({}{"a":1})", true},
        {"one field listing two values", "Content-Length: 2, 9\r\n", R"({}{"a":1})", true},
        {"a bodiless reply, two values", "Content-Length: 0\r\nContent-Length: 2\r\n", "", true},
        {"the same value twice", "Content-Length: 2\r\nContent-Length: 2\r\n", "{}", false},
        {"the same value listed twice", "Content-Length: 2, 2\r\n", "{}", false},
    };
    for (const Case &c : cases) {
        server.reply({"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\n" + c.lengths +
                      "Connection: close\r\n\r\n" + c.body});
        const qsizetype before = server.requests().size();
        EXPECT_EQ(outcomeOf(failureOf(client().me())),
                  c.broken ? "NetworkException: " + messages::couldNotReach.toStdString() : "resolved")
            << c.name;
        EXPECT_EQ(server.requests().size() - before, 1) << c.name;
    }
}

TEST_F(TaveroApiTest, OversizedRepliesAreRefusedWhileTheyArrive) {
    const QByteArray kib16(qsizetype{16} * 1024, ' ');
    const QByteArray zeros(qsizetype{80} * 1024 * 1024, '0');
    // qCompress puts four bytes with the uncompressed length in front of the zlib stream. They are
    // cut off because they are not part of the deflate content encoding.
    const QByteArray bomb = qCompress(zeros).mid(4); // a zlib stream: 80 MiB from about 80 KiB
    struct Case {
        const char *name;
        ScriptedReply reply;
    };
    // The repeat member is sent over and over after raw, so these replies have no end of their
    // own. The chunk size 4000 is hexadecimal for 16384, the length of kib16. The bomb declares
    // only its small compressed length, so it can be caught only by counting the bytes that come
    // out of decompression.
    const Case cases[] = {
        {"endless chunked body",
         {.raw = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nTransfer-Encoding: chunked\r\n\r\n",
          .repeat = "4000\r\n" + kib16 + "\r\n"}},
        {"declared length over the limit",
         {.raw = "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\n", .repeat = kib16}},
        {"endless headers", {.raw = "HTTP/1.1 200 OK\r\n", .repeat = "X-Filler: " + QByteArray(1000, 'a') + "\r\n"}},
        {"one endless header line",
         {.raw = "HTTP/1.1 200 OK\r\nX-Filler: ", .repeat = QByteArray(qsizetype{16} * 1024, 'a')}},
        {"endless status line", {.raw = "HTTP/1.1 200 ", .repeat = QByteArray(qsizetype{16} * 1024, 'a')}},
        {"compression bomb",
         {"HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: deflate\r\n"
          "Content-Length: " +
          QByteArray::number(bomb.size()) + "\r\n\r\n" + bomb}},
    };
    for (const Case &c : cases) {
        server.reply(c.reply);
        QElapsedTimer clock;
        clock.start();
        EXPECT_EQ(outcomeOf(failureOf(client().dashboard())), "ReplyTooLarge: The reply from Tavero is too large.")
            << c.name;
        // The client's own limit is 25 seconds here, so ending within 15 shows that the size
        // stopped the call and not the clock.
        EXPECT_LT(clock.elapsed(), 15'000) << c.name; // refused on arrival, not after the time limit
    }
}

TEST_F(TaveroApiTest, ATenMebibyteDashboardStillLoads) {
    Json orders = Json::array();
    // Counts each order as 100 bytes and stops at 104,858 orders. Written out, an order is at
    // least 108 bytes, so the body passes 10 MiB. The assertion below guards this estimate in case
    // the members are changed.
    while (orders.size() * 100 < std::size_t{10} * 1024 * 1024)
        orders.push_back({{"table", "T" + std::to_string(orders.size())},
                          {"status", "open"},
                          {"channel", "dine-in"},
                          {"totalLabel", "₹12,40,000"},
                          {"note", std::string(20, 'x')}});
    const QByteArray body = QByteArray::fromStdString(Json{{"orders", orders}}.dump());
    ASSERT_GT(body.size(), 10 * 1024 * 1024);
    server.reply(ScriptedReply::json(200, body));
    EXPECT_EQ(test::waitFor(client().dashboard())["orders"].size(), orders.size());
}

TEST_F(TaveroApiTest, ABodyThatCannotBeDecompressedIsUnreachable) {
    // The undamaged stream goes first, to show that a compressed body works at all. Without that,
    // the failures below could come from compression not being supported.
    const QByteArray valid = qCompress(QByteArray(R"({"user":{"name":"Asha"}})")).mid(4);
    server.reply(ScriptedReply::withHeaders(
        200, {{"Content-Type", "application/json"}, {"Content-Encoding", "deflate"}}, valid));
    EXPECT_EQ(test::waitFor(client().me())["user"]["name"], "Asha");

    for (const QByteArray &corrupt :
         {QByteArray("\x1f\x8b\x08\x00garbage that is not gzip"), valid.left(valid.size() / 2) + "??"}) {
        server.reply(ScriptedReply::withHeaders(
            200, {{"Content-Type", "application/json"}, {"Content-Encoding", "gzip"}}, corrupt));
        EXPECT_EQ(outcomeOf(failureOf(client().me())), "NetworkException: " + messages::couldNotReach.toStdString());
    }
}

} // namespace
} // namespace tavero

namespace tavero {
namespace {

// One gzip member (RFC 1952) holding `text`.
QByteArray gzipMember(const QByteArray &text) {
    z_stream stream{};
    // Adding 16 to the window bits makes zlib write a gzip header and trailer in place of its own.
    // An empty text still gives a complete member, which the AnEmptyMemberFirst case relies on.
    deflateInit2(&stream, Z_BEST_COMPRESSION, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // deflateBound needs the initialised stream. It gives an upper limit for the output, so the
    // single deflate call with Z_FINISH has enough room to finish.
    QByteArray out(static_cast<qsizetype>(deflateBound(&stream, static_cast<uLong>(text.size()))), '\0');
    // The cast is there because next_in may be declared as a pointer to non-const data; zlib only
    // reads through it.
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(text.constData()));
    stream.avail_in = static_cast<uInt>(text.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    deflate(&stream, Z_FINISH);
    // The buffer was sized for the worst case, so it is cut down to the bytes really written.
    // Leftover zeros would count as trailing data after the member.
    out.resize(static_cast<qsizetype>(stream.total_out));
    deflateEnd(&stream);
    return out;
}

// A chunked body cut into the given pieces, so that they arrive as separate writes.
QByteArray chunked(const QList<QByteArray> &pieces) {
    QByteArray body;
    // Sizes are written in hexadecimal, so a piece of 5000 bytes starts with 1388. No piece may be
    // empty: its size line would be 0, which marks the end of the body.
    for (const QByteArray &piece : pieces)
        body += QByteArray::number(piece.size(), 16) + "\r\n" + piece + "\r\n";
    return body + "0\r\n\r\n";
}

struct EncodedBodyCase {
    const char *name;
    int status;
    QByteArray encoding;      // the Content-Encoding header's value
    QList<QByteArray> pieces; // the body; more than one piece: sent chunked, one chunk each
    std::string outcome;      // the reply as compact JSON, or the failure as outcomeOf gives it
};

// Deriving from the fixture as well gives the parameterised test the same server and client helper
// as the others.
class EncodedBodyTest : public TaveroApiTest, public ::testing::WithParamInterface<EncodedBodyCase> {};

// A body whose compressed data is damaged, cut short or followed by other bytes must fail as a
// whole and not yield the part that decoded. An empty body is refused when a compression is
// declared, even on a 500, but gives {} for identity and for status 204, which has no body.
TEST_P(EncodedBodyTest, IsDecodedWholeOrRefusedAsUnreachable) {
    const EncodedBodyCase &c = GetParam();
    QByteArray raw = "HTTP/1.1 " + QByteArray::number(c.status) +
                     " Status\r\nContent-Type: application/json\r\n"
                     "Content-Encoding: " +
                     c.encoding + "\r\nConnection: close\r\n";
    // value(0) returns an empty array when the list has no element, so an empty list would go out
    // as a body of length 0.
    if (c.pieces.size() > 1)
        raw += "Transfer-Encoding: chunked\r\n\r\n" + chunked(c.pieces);
    else
        raw += "Content-Length: " + QByteArray::number(c.pieces.value(0).size()) + "\r\n\r\n" + c.pieces.value(0);
    server.reply({raw});
    std::string outcome;
    // Success and failure end up in the same string, so the table needs one expected value per
    // case whichever way the call goes.
    try {
        outcome = test::waitFor(client().me()).dump();
    } catch (...) {
        outcome = outcomeOf(std::current_exception());
    }
    EXPECT_EQ(outcome, c.outcome);
}

// This spells out the text that other tests take from messages::couldNotReach, so a change to that
// message has to be made here as well.
const std::string unreachable = "NetworkException: Could not reach Tavero. Check your connection.";
// The JSON is cut in the middle of an object, so neither half parses alone. A decoder that stops
// after the first gzip member cannot pass by accident.
const QByteArray userPart = R"({"user":{"name":)";
const QByteArray namePart = R"("Asha"}})";
// Must stay below the two parts, since constants in one file are initialised in the order they are
// defined. The split case cuts three bytes into the second member's header. Taking 5 bytes off the
// end lands inside the 8-byte gzip trailer, so there the text is complete and just its check is
// not.
const QByteArray twoMembers = gzipMember(userPart) + gzipMember(namePart);
const QByteArray zlibStream = qCompress(userPart + namePart).mid(4);

// clang-format off
INSTANTIATE_TEST_SUITE_P(Bodies, EncodedBodyTest, ::testing::Values(
    EncodedBodyCase{"OneMember", 200, "gzip", {gzipMember(userPart + namePart)}, R"({"user":{"name":"Asha"}})"},
    EncodedBodyCase{"TwoMembers", 200, "gzip", {twoMembers}, R"({"user":{"name":"Asha"}})"},
    EncodedBodyCase{"TwoMembersSplitInsideTheSecondHeader", 200, "gzip",
                    {twoMembers.left(gzipMember(userPart).size() + 3), twoMembers.mid(gzipMember(userPart).size() + 3)},
                    R"({"user":{"name":"Asha"}})"},
    EncodedBodyCase{"AnEmptyMemberFirst", 200, "x-gzip", {gzipMember("") + gzipMember(userPart + namePart)}, R"({"user":{"name":"Asha"}})"},
    EncodedBodyCase{"TrailingGarbage", 200, "gzip", {twoMembers + "garbage"}, unreachable},
    EncodedBodyCase{"TrailingZeros", 200, "gzip", {twoMembers + QByteArray(8, '\0')}, unreachable},
    EncodedBodyCase{"TrailingGzipMagicOnly", 200, "gzip", {twoMembers + "\x1f\x8b"}, unreachable},
    EncodedBodyCase{"SecondMemberCutShort", 200, "gzip", {twoMembers.chopped(5)}, unreachable},
    EncodedBodyCase{"SecondMemberCutShortChunked", 200, "gzip", {twoMembers.left(20), twoMembers.mid(20).chopped(9)}, unreachable},
    EncodedBodyCase{"ZlibStreamFollowedByAnother", 200, "deflate", {zlibStream + zlibStream}, unreachable},
    EncodedBodyCase{"GzipMemberFollowedByZlib", 200, "gzip", {gzipMember(userPart + namePart) + zlibStream}, unreachable},
    EncodedBodyCase{"EmptyGzip", 200, "gzip", {""}, unreachable},
    EncodedBodyCase{"EmptyBrotli", 200, "br", {""}, unreachable},
    EncodedBodyCase{"EmptyDeflateOnAnError", 500, "deflate", {""}, unreachable},
    EncodedBodyCase{"EmptyIdentity", 200, "identity", {""}, "{}"},
    EncodedBodyCase{"NoContentDeclaringGzip", 204, "gzip", {""}, "{}"}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

// However the dashboard comes (compact or laid out, in one piece or compressed in chunks,
// after a redirect whose own body had bills too), the desk decoded is the document sent, and
// a compact body is kept as its text.
TEST_F(TaveroApiTest, ADashboardDecodedIntoTheDeskIsTheDocumentSent) {
    const auto deskOf = [](const std::string &table) {
        // Every fifth note has brackets and braces inside a string, so a decoder that looks for
        // the end of an order by its brackets alone would split in the wrong place. The kitchen
        // member follows the long array to show that decoding carries on after it.
        Json orders = Json::array();
        for (int i = 0; i < 3000; ++i)
            orders.push_back({{"table", table + std::to_string(i)},
                              {"note", i % 5 ? "plain" : "no onion], [{ please"},
                              {"lines", {{{"qty", i % 4}, {"name", "Dal"}}}}});
        return Json{{"stats", {{"day", "Sat"}, {"orders", orders}}}, {"kitchen", Json::array()}};
    };
    const Json dashboard = deskOf("T");
    const QByteArray compact = QByteArray::fromStdString(dashboard.dump());
    const QByteArray laidOut = QByteArray::fromStdString(dashboard.dump(2));
    // Same shape but with tables named X, so any order kept from the redirect's body would show up
    // as a difference.
    const QByteArray otherDesk = QByteArray::fromStdString(deskOf("X").dump());
    QList<QByteArray> gzipChunks;
    const QByteArray gzipped = gzipMember(compact);
    // Cutting every 5000 bytes ignores the structure of both the gzip stream and the JSON, so
    // chunks end at arbitrary points. The loop condition keeps the last piece from being empty, as
    // chunked requires.
    for (qsizetype at = 0; at < gzipped.size(); at += 5000)
        gzipChunks << gzipped.mid(at, 5000);
    const QByteArray chunkedGzip = "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Encoding: gzip\r\n"
                                   "Transfer-Encoding: chunked\r\nConnection: close\r\n\r\n" +
                                   chunked(gzipChunks);
    // The keepsText member says whether the received body, once decompressed, is already the
    // compact text. Only the indented body is not, so its compact text has to be written anew.
    const struct {
        const char *name;
        ScriptedReply reply;
        bool redirectedFirst;
        bool keepsText;
    } ways[] = {
        {"compact", ScriptedReply::json(200, compact), false, true},
        {"laid out", ScriptedReply::json(200, laidOut), false, false},
        {"compressed in chunks", ScriptedReply{chunkedGzip}, false, true},
        {"after a redirect", ScriptedReply::json(200, compact), true, true},
    };
    for (const auto &way : ways) {
        server.setHandler([&](const test::RecordedRequest &request) {
            // Only the original path is redirected. The follow-up request for /desk falls through
            // to the real reply, which keeps this from looping.
            if (way.redirectedFirst && request.path == "/api/native/dashboard")
                return ScriptedReply::withHeaders(302, {{"Location", "/desk"}, {"Content-Type", "application/json"}},
                                                  otherDesk);
            return way.reply;
        });
        // The dashboard comes in two steps: the first wait ends with the arrived reply, and decode
        // then produces the desk and its text.
        TaveroApi::ArrivedReply arrived = test::waitFor(client(QStringLiteral("t")).dashboardArriving());
        const DecodedDesk decoded = test::waitFor(arrived.decode());
        EXPECT_EQ(decoded.desk.toJson(), dashboard) << way.name;
        EXPECT_EQ(decoded.desk.dump(), dashboard.dump()) << way.name; // the members' order too
        // The cache gets the compact text either way: the body itself where it is that text.
        EXPECT_EQ(decoded.compactText.toStdString(), dashboard.dump()) << way.name;
        // Tells a body that was kept as it came from text that was written again. The text itself
        // is the same in both cases, so the check above cannot see the difference.
        EXPECT_EQ(decoded.textIsBody, way.keepsText) << way.name;
    }
}

} // namespace
} // namespace tavero
