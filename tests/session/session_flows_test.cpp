// Sync, sign-in and sign-up against a real HTTPS server.
#include "session_fixture.h"

#include "api/reply_decoder.h"

#include <QElapsedTimer>
#include <QTcpServer>
#include <QTest>

namespace tavero::test {
namespace {

// Runs the task to its end and returns the failure by value, so a test can check its fields. An
// exception of another type passes through to GoogleTest. A task that succeeds reaches the throw
// below, which stands outside the try so that the handler can't take it for the expected failure.
template <typename Exception> Exception failureOf(QCoro::Task<void> task) {
    try {
        test::waitFor(std::move(task));
    } catch (const Exception &e) {
        return e;
    }
    throw std::logic_error("the expected failure did not happen");
}

TEST_F(SessionTest, RefreshWithoutATokenDoesNothing) {
    test::waitFor(session().refresh());
    // Without a token the refresh stops before its first step: not even the network links are
    // asked, and listeners hear nothing.
    EXPECT_EQ(links->calls, 0);
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_TRUE(seen.empty());
}

TEST_F(SessionTest, RefreshStoresTheDeskInMemoryAndInTheCache) {
    bootSignedIn();
    EXPECT_EQ((*session().user())["name"], "Ananya Rao");
    EXPECT_EQ((*session().venue())["slug"], "saffron-table");
    EXPECT_EQ(session().stats()["salesTodayLabel"], "₹1,24,500");
    EXPECT_EQ(session().lastSyncedAt(), now);
    EXPECT_TRUE(session().online());
    // The time is stored as local time with milliseconds and no zone suffix, so the 120 ms of the
    // fixture's clock must come back.
    EXPECT_EQ(cachedText("lastSyncedAt"), QStringLiteral("2026-12-22T19:30:05.120"));
    EXPECT_EQ(test::waitFor(cache().getJson(QStringLiteral("dashboard")))->dump(),
              Json::parse(oneBillDashboardReply).dump());
    EXPECT_EQ((*test::waitFor(cache().getJson(QStringLiteral("user"))))["role"], "owner");
    // me is awaited before dashboard is asked for
    EXPECT_EQ(server.requests()[0].path, "/api/native/me");
    EXPECT_EQ(server.requests()[1].path, "/api/native/dashboard");
}

// The screens tell a sync that changed nothing by the documents' pointers.
TEST_F(SessionTest, ARefreshThatFindsTheSameDeskKeepsTheDocumentsItHolds) {
    bootSignedIn();
    const DeskPtr dashboard = session().dashboard();
    const SessionController::JsonPtr user = session().user();
    const SessionController::JsonPtr venue = session().venue();
    // A minute later the replies are still the same. The sync time moves from 19:30:05.120 to
    // 19:31:05.120, which proves that the refresh ran, while the comparisons below are of pointers
    // and not of contents.
    now = now.addSecs(60);
    test::waitFor(session().refresh());
    EXPECT_EQ(session().dashboard(), dashboard);
    EXPECT_EQ(session().user(), user);
    EXPECT_EQ(session().venue(), venue);
    EXPECT_EQ(session().lastSyncedAt(), now);
    EXPECT_EQ(cachedText("lastSyncedAt"), QStringLiteral("2026-12-22T19:31:05.120"));

    // Now only the dashboard differs. Its document is replaced, and the venue, which came again
    // with the same content, keeps its pointer: each document is judged by itself.
    server.route({{"/api/native/me", ScriptedReply::json(200, signedInMeReply)},
                  {"/api/native/dashboard", ScriptedReply::json(200, R"({"stats":{"billsToday":43}})")}});
    test::waitFor(session().refresh());
    EXPECT_NE(session().dashboard(), dashboard);
    EXPECT_EQ(session().stats()["billsToday"], 43);
    EXPECT_EQ(session().venue(), venue);
    EXPECT_EQ(test::waitFor(cache().getJson(QStringLiteral("dashboard")))->dump(), R"({"stats":{"billsToday":43}})");
}

// The stored desk is the compact text of the reply's document, whether the service sent it in
// that form already (stored as it came) or not (written out).
TEST_F(SessionTest, TheStoredDeskIsTheCompactTextOfTheReplyHoweverItWasSent) {
    bootSignedIn();
    // The expected text is the parse and dump of each reply. The first already has that form. The
    // second has spaces, an escaped letter and 1.50, and the third repeats the name n, of which a
    // parsed object keeps one, so a plain copy of the bytes would not match for these two.
    for (const char *reply : {R"({"stats":{"day":"Tue","billsToday":43,"orders":[{"table":"T1"}]}})",
                              "{ \"stats\" : {\"day\":\"T\\u00e9\", \"n\":1.50, \"n\":-0} }\n",
                              R"({"stats":{"n":1,"day":"Tue","n":2}})"}) { // compact, but a name repeats
        server.route({{"/api/native/me", ScriptedReply::json(200, signedInMeReply)},
                      {"/api/native/dashboard", ScriptedReply::json(200, reply)}});
        test::waitFor(session().refresh());
        // A missing entry turns into empty text, so it fails the comparison for this reply and the
        // loop goes on to the next.
        EXPECT_EQ(cachedText("dashboard").value_or(QString()).toStdString(), Json::parse(reply).dump()) << reply;
    }
}

TEST_F(SessionTest, RefreshWithoutALinkOnlyGoesOffline) {
    bootSignedIn();
    const auto dashboard = session().dashboard();
    const int requestsBefore = static_cast<int>(server.requests().size());
    links->answer = {QStringLiteral("none")};
    test::waitFor(session().refresh());
    EXPECT_FALSE(session().online());
    EXPECT_EQ(session().dashboard(), dashboard);
    EXPECT_EQ(session().lastSyncedAt(), now);
    // The refresh ends at the link query: no request leaves, and the desk and its sync time stay.
    // The one notification below already carries the offline state.
    EXPECT_EQ(server.requests().size(), requestsBefore);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_FALSE(seen[0].online);

    links->answer = {};
    test::waitFor(session().refresh());
    EXPECT_EQ(server.requests().size(), requestsBefore); // an empty answer means no link too
}

TEST_F(SessionTest, AFailingLinkQueryStillTriesTheService) {
    bootSignedIn();
    // A query that fails says nothing about the network, unlike the answer "none", so the refresh
    // goes on as if there were a link.
    links->fails = true;
    const qsizetype before = server.requests().size();
    test::waitFor(session().refresh());
    // Two more requests, me and then dashboard, make a whole sync.
    EXPECT_EQ(server.requests().size(), before + 2);
}

TEST_F(SessionTest, UnreachableServiceWithoutADeskShowsTheConnectionError) {
    store("token", "tok-1");
    // Listening on port 0 makes the system pick a free port. The port is read while the socket
    // still listens, since serverPort() gives 0 after close(), and once it is closed a connection
    // to that port is refused.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost, 0));
    ApiEndpoint endpoint = server.endpoint();
    endpoint.origin.setPort(closed.serverPort());
    closed.close();
    // A controller of its own, because session() is bound to the address of the working server. It
    // shares the fixture's cache and so finds the token stored above.
    SessionController offline(SessionDependencies{temp.cache.get(), endpoint, links, {}});
    test::waitFor(offline.boot());
    EXPECT_FALSE(offline.online());
    EXPECT_EQ(offline.error(), QStringLiteral("Could not reach Tavero. Check your connection."));

    // With a desk in the cache the same failure only turns the session offline and sets no error:
    // the user still has something to look at. This desk has no "stats" member, and stats() then
    // reads the figures from the document itself.
    store("dashboard", Json::parse(R"({"billsToday":9})"));
    SessionController cached(SessionDependencies{temp.cache.get(), endpoint, links, {}});
    test::waitFor(cached.boot());
    EXPECT_FALSE(cached.online());
    EXPECT_FALSE(cached.error().has_value());
    EXPECT_EQ(cached.stats()["billsToday"], 9);
}

TEST_F(SessionTest, RefusedTokenSignsOut) {
    bootSignedIn();
    server.route({{"/api/native/me", ScriptedReply::json(401, R"({"error":"Token revoked."})")}});
    test::waitFor(session().refresh());
    // A 401 to me ends the session, yet the service did answer, so the session counts as online
    // although it is signed out.
    EXPECT_FALSE(session().isSignedIn());
    EXPECT_TRUE(session().online());
    EXPECT_EQ(session().error(), QStringLiteral("Session expired. Log in again."));
    expectNoSessionKeysCached();
    ASSERT_EQ(seen.size(), 2u); // the logout's, then the refresh's
    EXPECT_EQ(seen[1].error, QStringLiteral("Session expired. Log in again."));
}

TEST_F(SessionTest, ARefusedTokenEndsTheSessionBeforeItsMessageShows) {
    bootSignedIn();
    // This first failure leaves "Busy." as the error. Without it, the logout's notification would
    // carry no error, and the test could not tell an error left as it was from one not yet set.
    server.route({{"/api/native/me", ScriptedReply::json(500, R"({"error":"Busy."})")}});
    test::waitFor(session().refresh());
    seen.clear();
    server.route({{"/api/native/me", ScriptedReply::json(401, R"({"error":"Token revoked."})")}});
    test::waitFor(session().refresh());
    // The order matters to a listener: at the first notification the session is already signed out
    // and the old error stands, and only the second brings the new message. The expiry message is
    // thus never seen with a signed-in session.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_FALSE(seen[0].signedIn); // logout's notification: signed out, the error as it was
    EXPECT_EQ(seen[0].error, QStringLiteral("Busy."));
    EXPECT_EQ(seen[1].error, QStringLiteral("Session expired. Log in again."));
}

TEST_F(SessionTest, EveryErrorStatusOfARefreshMeansTheServiceWasReached) {
    // Statuses an HTTP stack may take for its own (bad request, proxy authentication, 418)
    // are the service's answer too: the desk stays online and shows its message.
    for (const int status : {400, 407, 418}) {
        bootSignedIn();
        // The text names the status, as in "Refused with 407.", so an error left over from the
        // pass before can't satisfy the check.
        const std::string text = "Refused with " + std::to_string(status) + ".";
        server.route(
            {{"/api/native/me", ScriptedReply::json(status, QByteArray::fromStdString(Json{{"error", text}}.dump()))}});
        test::waitFor(session().refresh());
        EXPECT_TRUE(session().online()) << status;
        EXPECT_EQ(session().error(), QString::fromStdString(text));
        EXPECT_TRUE(session().isSignedIn());
    }
}

TEST_F(SessionTest, AnOversizedReplyIsHandledLikeAnyOtherFailure) {
    // The header announces 4294967296 bytes, which is 2^32 and one more than 32 bits can count,
    // but a single byte of body follows. The refusal must therefore come from the announced length
    // and not from counting what arrives.
    server.route(
        {{"/api/native/me", ScriptedReply::json(200, signedInMeReply)},
         {"/api/native/dashboard", ScriptedReply{"HTTP/1.1 200 OK\r\nContent-Length: 4294967296\r\n\r\n{", true}}});
    bootSignedIn();
    // Unlike an error status, a reply that can't be taken in turns the session offline, even
    // though its status line says 200. The token is kept, so the user stays signed in.
    EXPECT_FALSE(session().online());
    EXPECT_EQ(session().error(), QStringLiteral("The reply from Tavero is too large."));
    EXPECT_TRUE(session().isSignedIn());
}

TEST_F(SessionTest, ServiceErrorShowsItsMessageOverACachedDesk) {
    bootSignedIn();
    const auto dashboard = session().dashboard();
    // The two halves of the sync end differently: me brings a new user, then dashboard fails with
    // a message of the service.
    server.route({{"/api/native/me", ScriptedReply::json(200, R"({"user":{"name":"New name"},"venue":{"name":"V"}})")},
                  {"/api/native/dashboard", ScriptedReply::json(500, R"({"error":"Desk is being updated."})")}});
    test::waitFor(session().refresh());
    EXPECT_TRUE(session().online());
    EXPECT_EQ(session().error(), QStringLiteral("Desk is being updated."));
    EXPECT_EQ(session().dashboard(), dashboard);
    EXPECT_EQ((*session().user())["name"], "New name");                                         // in memory
    // The user reaches memory as soon as me is decoded, but the cache is written only once the
    // dashboard has come too. A restart after this failure would find the user and desk of the
    // last whole sync, which belong together.
    EXPECT_EQ((*test::waitFor(cache().getJson(QStringLiteral("user"))))["name"], "Ananya Rao"); // not yet cached
    EXPECT_EQ(seen.size(), 1u);

    server.route({{"/api/native/me", ScriptedReply::json(200, signedInMeReply)},
                  {"/api/native/dashboard", ScriptedReply::json(200, oneBillDashboardReply)}});
    test::waitFor(session().refresh());
    // A sync that succeeds clears the message of the one before.
    EXPECT_FALSE(session().error().has_value());
}

TEST_F(SessionTest, MeReplyWithoutUserAndVenueCachesEmptyObjects) {
    bootSignedIn();
    server.route({{"/api/native/me", ScriptedReply::json(200, "{}")},
                  {"/api/native/dashboard", ScriptedReply::json(200, "{}")}});
    test::waitFor(session().refresh());
    // Memory and cache hold the missing parts in different forms: null pointers here, the text {}
    // in the cache.
    EXPECT_FALSE(session().user() || session().venue());
    EXPECT_EQ(cachedText("user"), QStringLiteral("{}"));
    EXPECT_EQ(cachedText("venue"), QStringLiteral("{}"));
}

TEST_F(SessionTest, MalformedReplyWithoutADeskShowsItsDescription) {
    store("token", "tok-1");
    // The reply is valid JSON, but its user is a string where an object is needed, so the type
    // check fails and not the parser. With no desk to show, the error describes the failure and
    // names the member.
    server.route({{"/api/native/me", ScriptedReply::json(200, R"({"user":"Ananya"})")}});
    test::waitFor(session().boot());
    EXPECT_FALSE(session().online());
    EXPECT_TRUE(session().error().has_value());
    EXPECT_TRUE(session().error()->contains(QStringLiteral("user"))) << session().error()->toStdString();
}

// A reply that looks like the compact text the cache keeps is stored while it is decoded; when
// the decoding then fails, the file keeps the previous sync whole, its user and venue too.
TEST_F(SessionTest, ADashboardThatFailsToDecodeLeavesTheFileAsItWas) {
    bootSignedIn();
    // Reads the four entries of a sync anew at each call. The first call, kept in `stored`, is the
    // state before the failures; the later ones read what each failed sync left.
    const auto before = [&] {
        std::vector<std::optional<QString>> texts;
        for (const char *key : {"user", "venue", "dashboard", "lastSyncedAt"})
            texts.push_back(cachedText(key));
        return texts;
    };
    const auto stored = before();
    const auto desk = session().dashboard();
    // The first reply lacks its last brace, which shows only at its end. The second is well formed
    // but an array where an object is needed. In the third, the byte C3 opens a two-byte UTF-8
    // character and a quote follows in place of its second byte.
    for (const QByteArray &reply : {QByteArray(R"({"stats":{"day":"Tue"})"), QByteArray(R"([{"stats":{}}])"),
                                    QByteArray("{\"stats\":{\"day\":\"T\xC3\"}}")}) {
        // me succeeds with another user each time, so unchanged entries also prove that user and
        // venue are not written ahead of a dashboard that fails.
        server.route({{"/api/native/me", ScriptedReply::json(200, R"({"user":{"name":"New name"},"venue":{}})")},
                      {"/api/native/dashboard", ScriptedReply::json(200, reply)}});
        test::waitFor(session().refresh());
        // Makes sure that the reply is of the kind that is stored while it is decoded. If it were
        // not, nothing would have been written yet, and the unchanged file would prove nothing
        // about undoing the write.
        ASSERT_TRUE(mayKeepText(200, QByteArray("application/json"), reply)) << "stored ahead: " << reply.toStdString();
        EXPECT_EQ(session().dashboard(), desk) << reply.toStdString();
        EXPECT_EQ(before(), stored) << reply.toStdString();
    }
    // The file is free again: the next sync stores its desk.
    server.route({{"/api/native/me", ScriptedReply::json(200, signedInMeReply)},
                  {"/api/native/dashboard", ScriptedReply::json(200, R"({"stats":{"billsToday":7}})")}});
    test::waitFor(session().refresh());
    EXPECT_EQ(cachedText("dashboard"), QStringLiteral(R"({"stats":{"billsToday":7}})"));
}

TEST_F(SessionTest, LoginAcceptsTheReplyAndSyncs) {
    test::waitFor(session().boot());
    seen.clear();
    server.route(
        {{"/api/native/login",
          ScriptedReply::json(200, R"({"token":"tok-new","user":{"name":"Asha"},"venue":{"name":"Dosa Café"}})")},
         {"/api/native/me", ScriptedReply::json(200, signedInMeReply)},
         {"/api/native/dashboard", ScriptedReply::json(200, oneBillDashboardReply)}});
    test::waitFor(session().login(QStringLiteral("a@b.in"), QStringLiteral("secret12")));
    EXPECT_TRUE(session().isSignedIn());
    EXPECT_EQ(cachedText("token"), QStringLiteral("tok-new"));
    // The last request belongs to the sync that follows the sign-in and carries the new token. The
    // first is the login itself, sent while there was no token.
    EXPECT_EQ(server.requests().last().header("Authorization"), "Bearer tok-new");
    EXPECT_FALSE(server.requests().first().hasHeader("Authorization"));
    EXPECT_EQ(seen.size(), 3u); // start, refresh, end of acceptance
    EXPECT_TRUE(session().dashboard() != nullptr);
}

TEST_F(SessionTest, LoginWithoutALinkSignsInOffline) {
    test::waitFor(session().boot());
    seen.clear();
    // The link goes away only after the boot. The login asks the service all the same and is
    // accepted, and just the sync after it is skipped, which is why there is no desk.
    links->answer = {QStringLiteral("none")};
    server.route({{"/api/native/login", ScriptedReply::json(200, R"({"token":"tok-new","user":{"name":"Asha"}})")}});
    test::waitFor(session().login(QStringLiteral("a@b.in"), QStringLiteral("pw")));
    EXPECT_TRUE(session().isSignedIn());
    EXPECT_FALSE(session().online());
    EXPECT_FALSE(session().dashboard());
    // The reply has no venue, and the acceptance caches {} for it without waiting for a sync.
    EXPECT_EQ(cachedText("venue"), QStringLiteral("{}"));
    EXPECT_EQ(seen.size(), 3u);
}

TEST_F(SessionTest, RefusedLoginReachesTheCallerAndChangesNothing) {
    bootSignedIn("old");
    store("marker", 1);
    server.route({{"/api/native/login", ScriptedReply::json(401, R"({"error":"Wrong e-mail or password."})")}});
    const auto e = failureOf<ApiException>(session().login(QStringLiteral("a"), QStringLiteral("b")));
    EXPECT_EQ(e.message, QStringLiteral("Wrong e-mail or password."));
    EXPECT_EQ(e.statusCode, 401);
    // Memory and cache both keep the old token, and the refusal does not count as an expired
    // session, although its status is 401 as well. The single notification is that of the start of
    // the try.
    EXPECT_EQ(session().token(), QStringLiteral("old"));
    EXPECT_EQ(cachedText("token"), QStringLiteral("old"));
    EXPECT_EQ(seen.size(), 1u);
}

TEST_F(SessionTest, ReplyWithoutATokenLeavesTheUserSignedOut) {
    test::waitFor(session().boot());
    server.route({{"/api/native/signup", ScriptedReply::json(200, "{}")}});
    test::waitFor(session().signup(QStringLiteral("e"), QStringLiteral("n"), QStringLiteral("p"), QStringLiteral("r")));
    EXPECT_FALSE(session().isSignedIn());
    // The entry exists and holds empty text, which is how a signed-out state is stored here. An
    // absent entry would fail this comparison, since an empty optional never equals a value.
    EXPECT_EQ(cachedText("token"), QString());
    EXPECT_EQ(cachedText("user"), QStringLiteral("{}"));
    EXPECT_FALSE(session().error().has_value());
}

// Sign-in replies that fail their type check, each in a member after others that would pass.
// "Authorization: Bearer " and CRLF around the token: this token's line is one byte too long.
const QByteArray tokenOverTheHeaderBound(64 * 1024 - 23, 'k');
// Where the user or the venue is wrong, the token before it is good. Accepting the reply member by
// member would leave that token set when the check fails, so the reply has to be checked whole
// before the session takes anything from it.
const QList<QPair<const char *, QByteArray>> badAuthReplies = {
    {"token of another type", R"({"token":42,"user":{"name":"A"}})"},
    {"venue of another type", R"({"token":"t","user":{"name":"A"},"venue":[]})"},
    {"user of another type", R"({"token":"t","user":"A","venue":{"name":"V"}})"},
    {"token with a line break", R"({"token":"t\r\nX-Injected: 1","user":{"name":"A"}})"},
    {"token too long for a header", R"({"token":")" + tokenOverTheHeaderBound + R"(","user":{"name":"A"}})"},
};

TEST_F(SessionTest, ASignInReplyThatFailsItsTypeCheckLeavesTheSessionSignedOut) {
    test::waitFor(session().boot());
    seen.clear();
    for (const auto &[name, reply] : badAuthReplies) {
        server.route({{"/api/native/login", ScriptedReply::json(200, reply)}});
        EXPECT_THROW(test::waitFor(session().login(QStringLiteral("a"), QStringLiteral("b"))), TypeFailure) << name;
        EXPECT_FALSE(session().token().has_value()) << name;
        EXPECT_EQ(session().user(), nullptr) << name;
        EXPECT_EQ(session().venue(), nullptr) << name;
        // The API client reports a token of its own, checked beside the session's: a refused reply
        // must leave neither of them set.
        EXPECT_FALSE(session().api().token().has_value()) << name;
    }
    // Each try notified once, at its start; the later ones are the "next notification" after a
    // failed reply, and none of them is signed in.
    ASSERT_EQ(seen.size(), static_cast<std::size_t>(badAuthReplies.size()));
    for (const Seen &notification : seen)
        EXPECT_FALSE(notification.signedIn);
    expectNoSessionKeysCached();
    // No sync followed: a failed sign-in ends before it asks for me.
    EXPECT_EQ(server.requestCount("/api/native/me"), 0);
}

TEST_F(SessionTest, ASignInReplyThatFailsItsTypeCheckLeavesTheSignedInSessionAsItWas) {
    bootSignedIn("old");
    // Held to compare pointers later: the session must keep the very same document, not an equal
    // one built again.
    const SessionController::JsonPtr user = session().user();
    for (const auto &[name, reply] : badAuthReplies) {
        server.route({{"/api/native/login", ScriptedReply::json(200, reply)}});
        EXPECT_THROW(test::waitFor(session().login(QStringLiteral("a"), QStringLiteral("b"))), TypeFailure) << name;
        EXPECT_EQ(session().token(), QStringLiteral("old")) << name;
        EXPECT_EQ(session().user(), user) << name;
        EXPECT_EQ(session().api().token(), QStringLiteral("old")) << name;
        EXPECT_EQ(cachedText("token"), QStringLiteral("old")) << name;
    }
}

TEST_F(SessionTest, ATokenThatCouldInjectHeadersIsRefused) {
    test::waitFor(session().boot());
    // In the raw string \r\n is still a JSON escape, and decoding turns it into a real line break.
    // Written into a header, the token would end the Authorization line after "t" and begin a
    // second header, X-Injected.
    server.route({{"/api/native/login", ScriptedReply::json(200, R"({"token":"t\r\nX-Injected: 1","user":{}})")}});
    EXPECT_THROW(test::waitFor(session().login(QStringLiteral("a"), QStringLiteral("b"))), TypeFailure);
    EXPECT_FALSE(session().isSignedIn());
    // The entry is absent, not empty: a refused reply writes nothing, whereas an accepted reply
    // without a token stores empty text.
    EXPECT_FALSE(cachedText("token").has_value());
}

TEST_F(SessionTest, ACachedTokenTooLongForAHeaderIsNeverSent) {
    // A token from the cache does not pass through the check of a sign-in reply, so the bound has
    // to hold again where the header is written.
    bootSignedIn(tokenOverTheHeaderBound.constData());
    // The loop below would pass with no requests at all. The boot does ask the service, only
    // without the header.
    ASSERT_GE(server.requests().size(), 1);
    for (const auto &request : server.requests())
        EXPECT_FALSE(request.hasHeader("Authorization"));
}

TEST_F(SessionTest, ACachedTokenThatCouldInjectHeadersIsNeverSent) {
    // Here the line break is a real one and a bare line feed, without the carriage return of the
    // sign-in case.
    bootSignedIn("tok\nX-Injected: 1");
    ASSERT_GE(server.requests().size(), 1);
    for (const auto &request : server.requests()) {
        EXPECT_FALSE(request.hasHeader("Authorization"));
        // Looks for the second header too: leaving out only the part of the token after the break,
        // or sending it as a line of its own, would both be wrong.
        EXPECT_FALSE(request.hasHeader("X-Injected"));
    }
}

TEST_F(SessionTest, ASignInNeverShowsThePreviousAccountsDesk) {
    // A sign-out that stopped after the token: the earlier account's desk is still on disk.
    store("token", "");
    store("dashboard", Json::parse(oneBillDashboardReply));
    store("lastSyncedAt", "2026-12-21T22:10:00.000");
    test::waitFor(session().boot());
    // The boot loads the old desk even while signed out. This has to hold first, or the null
    // pointer after the sign-in would prove nothing.
    ASSERT_TRUE(session().dashboard());

    server.route({{"/api/native/login", ScriptedReply::json(200, R"({"token":"new","user":{"name":"B"},"venue":{}})")},
                  {"/api/native/me", ScriptedReply::json(200, R"({"user":{"name":"B"},"venue":{}})")},
                  {"/api/native/dashboard", ScriptedReply{"", false, true}}}); // the first sync fails
    test::waitFor(session().login(QStringLiteral("b@x.in"), QStringLiteral("pw")));
    EXPECT_TRUE(session().isSignedIn());
    // The failed sync brought no desk that could have replaced the old one, so the sign-in itself
    // must have dropped it, from memory and, as checked below, from the cache.
    EXPECT_EQ(session().dashboard(), nullptr);
    EXPECT_FALSE(session().lastSyncedAt().has_value());
    EXPECT_FALSE(cachedText("dashboard").has_value());
    EXPECT_FALSE(cachedText("lastSyncedAt").has_value());
    EXPECT_EQ(session().error(), QStringLiteral("Could not reach Tavero. Check your connection."));
}

TEST_F(SessionTest, CodeLoginNeedsATokenText) {
    test::waitFor(session().boot());
    // Absent, null and a number: none of them is a text, so each is refused with the same message.
    for (const char *reply : {R"({})", R"({"token":null})", R"({"token":7})"}) {
        seen.clear();
        server.route({{"/api/native/otp/verify", ScriptedReply::json(200, reply)}});
        const auto e =
            failureOf<ApiException>(session().verifyOtpLogin(QStringLiteral("123456"), QStringLiteral("9876543210")));
        EXPECT_EQ(e.message, QStringLiteral("Could not sign in with that code.")) << reply;
        // The service answered 200 and the refusal is the application's own, so there is no error
        // status to report and the code is 0.
        EXPECT_EQ(e.statusCode, 0);
        EXPECT_EQ(seen.size(), 1u);
        EXPECT_FALSE(session().token().has_value());
    }
    // An empty token is a text and therefore passes. The call ends without a failure, but the user
    // stays signed out and the empty token is stored.
    server.route({{"/api/native/otp/verify", ScriptedReply::json(200, R"({"token":""})")}});
    test::waitFor(session().verifyOtpLogin(QStringLiteral("123456"), QStringLiteral("9876543210")));
    EXPECT_FALSE(session().isSignedIn());
    EXPECT_EQ(cachedText("token"), QString());
    EXPECT_EQ(server.requests().last().body,
              R"({"channel":"phone","intent":"login","code":"123456","phone":"9876543210"})");
}

TEST_F(SessionTest, CodeRequestsAndChecksOnlyForward) {
    test::waitFor(session().boot());
    seen.clear();
    server.route({{"/api/native/otp/send", ScriptedReply::json(200, R"({"via":"dev","devCode":"4321"})")},
                  {"/api/native/otp/verify", ScriptedReply::json(200, R"({"proof":"p-1"})")},
                  {"/api/native/otp/register", ScriptedReply::json(200, R"({"token":"tok-9"})")}});
    EXPECT_EQ(test::waitFor(session().sendOtp(QStringLiteral("signup"), QStringLiteral("9876543210")))["devCode"],
              "4321");
    EXPECT_EQ(test::waitFor(session().verifyOtpSignup(QStringLiteral("4321"), QStringLiteral("9876543210")))["proof"],
              "p-1");
    // Sending a code and checking it for a sign-up hand the reply to the caller and leave the
    // session alone, so listeners hear nothing. Only completing the sign-up, next, signs in.
    EXPECT_TRUE(seen.empty());
    test::waitFor(
        session().completeOtpSignup(QStringLiteral("Asha"), QStringLiteral("p-1"), QStringLiteral("Dosa Café")));
    EXPECT_TRUE(session().isSignedIn());
    // Request 0 was the sending of the code. The check differs from that of a code login in its
    // intent, "signup" in place of "login", and the registration adds a kind that the caller does
    // not pass.
    EXPECT_EQ(server.requests()[1].body, R"({"channel":"phone","intent":"signup","code":"4321","phone":"9876543210"})");
    EXPECT_EQ(server.requests()[2].body,
              R"({"proof":"p-1","name":"Asha","restaurant":"Dosa Café","kind":"restaurant"})");
}

// A sync that was overtaken by a sign-out must not put the old account back.
TEST_F(SessionTest, LateResultsOfASignedOutSessionAreDropped) {
    bootSignedIn();
    const ScriptedReply slowMe = ScriptedReply::json(200,
                                                     R"({"user":{"name":"Old owner"},"venue":{"name":"Old venue"}})");
    // The sign-out starts as the service receives the request, so the reply comes after it.
    std::optional<QCoro::Task<void>> signingOut;
    server.setHandler([&](const RecordedRequest &request) {
        if (request.path != "/api/native/me") return ScriptedReply::json(200, oneBillDashboardReply);
        // A QCoro task runs from its call up to its first wait, so the logout is under way before
        // the handler returns the old account's reply. The guard starts it once, however often me
        // is asked for.
        if (!signingOut) signingOut.emplace(session().logout());
        return slowMe;
    });
    auto refreshing = session().refresh();
    test::waitFor(std::move(refreshing));
    // The optional is filled by the handler, so this shows that the overlap took place before the
    // task is taken out of it.
    ASSERT_TRUE(signingOut);
    test::waitFor(std::move(*signingOut));
    EXPECT_FALSE(session().isSignedIn());
    EXPECT_FALSE(session().user() || session().venue() || session().dashboard() || session().lastSyncedAt());
    expectNoSessionKeysCached();
}

TEST_F(SessionTest, LateResultsOfAReplacedSessionAreDropped) {
    bootSignedIn("tok-old");
    // The old session's dashboard is asked for, the sign-in starts then, and the old reply
    // comes 300 ms later: the sign-in's own exchanges are answered at once, well within that.
    ScriptedReply slowDashboard = ScriptedReply::json(200, R"({"billsToday":1})");
    slowDashboard.delayMs = 300;
    std::optional<QCoro::Task<void>> signingIn;
    server.setHandler([&](const RecordedRequest &request) {
        // The token tells the two sessions apart, as both ask for the same paths while they
        // overlap.
        const bool old = request.header("Authorization") == "Bearer tok-old";
        if (request.path == "/api/native/login")
            return ScriptedReply::json(200, R"({"token":"tok-new","user":{"name":"New owner"}})");
        if (request.path == "/api/native/me")
            return ScriptedReply::json(200,
                                       old ? R"({"user":{"name":"Old owner"}})" : R"({"user":{"name":"New owner"}})");
        // The new session's desk says 2 and comes at once; the old one's says 1 and comes 300 ms
        // later. If the late reply were accepted, the checks at the end would find 1 in memory or
        // in the cache.
        if (!old) return ScriptedReply::json(200, R"({"billsToday":2})");
        if (!signingIn) signingIn.emplace(session().login(QStringLiteral("n@x.in"), QStringLiteral("pw")));
        return slowDashboard;
    });
    auto oldRefresh = session().refresh();
    test::waitFor(std::move(oldRefresh));
    ASSERT_TRUE(signingIn);
    test::waitFor(std::move(*signingIn));
    EXPECT_EQ(session().token(), QStringLiteral("tok-new"));
    EXPECT_EQ((*session().user())["name"], "New owner");
    EXPECT_EQ(session().stats()["billsToday"], 2);
    EXPECT_EQ((*test::waitFor(cache().getJson(QStringLiteral("dashboard"))))["billsToday"], 2);
}

// As the application quits during start-up: a boot that waits on a service that never
// answers ends at once, long before the 25-s time limit, and changes nothing more.
TEST_F(SessionTest, AStoppedSessionEndsItsBootWithoutWaitingForTheService) {
    store("token", "tok-1");
    store("dashboard", Json::parse(oneBillDashboardReply));
    server.reply(ScriptedReply{{}, true, false}); // never answers
    auto booting = session().boot();
    // Waits until the service holds the request, so that the stop falls in the middle of an
    // exchange and not before it.
    ASSERT_TRUE(QTest::qWaitFor([&] { return server.requestCount("/api/native/me") == 1; }, 10000));
    seen.clear();
    QElapsedTimer sinceStop;
    sinceStop.start();
    session().stop();
    test::waitFor(std::move(booting));
    // Five seconds leave room for a slow machine and are still far below the 25 s after which the
    // request would end by itself.
    EXPECT_LT(sinceStop.elapsed(), 5000);
    EXPECT_TRUE(seen.empty()); // no notification after the stop
    // loading stays true because the stopped boot leaves the state as it stood, and a request cut
    // off by the stop does not count as a lost connection, so online stays true as well.
    EXPECT_TRUE(session().loading());
    EXPECT_TRUE(session().online());
    EXPECT_EQ(cachedText("token"), QStringLiteral("tok-1"));
    // The stop ends the whole sync: the boot does not go on to the dashboard after me was cut off.
    EXPECT_EQ(server.requestCount("/api/native/dashboard"), 0);
}

} // namespace
} // namespace tavero::test
