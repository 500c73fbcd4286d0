// Restore, sign-out and the derived views.
#include "session_fixture.h"

namespace tavero::test {
namespace {

TEST_F(SessionTest, BootOnAnEmptyCacheTouchesNoNetwork) {
    test::waitFor(session().boot());
    EXPECT_FALSE(session().loading());
    EXPECT_TRUE(session().online());
    EXPECT_FALSE(session().token().has_value());
    EXPECT_FALSE(session().user() || session().venue() || session().dashboard());
    EXPECT_FALSE(session().error().has_value() || session().lastSyncedAt().has_value());
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].loading);
    EXPECT_FALSE(seen[1].loading);
    // Asking which links are up belongs to syncing, so a boot that finds no token must not even
    // put the question.
    EXPECT_EQ(links->calls, 0);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SessionTest, BootWithAnEmptyTokenRestoresTheDeskWithoutSyncing) {
    store("token", "");
    store("user", Json::parse(R"({"name":"Asha"})"));
    store("venue", Json::parse(R"({"name":"Dosa Café"})"));
    store("dashboard", Json::parse(R"({"billsToday":3})"));
    store("lastSyncedAt", "2026-12-22T18:00:00.500");
    test::waitFor(session().boot());
    // Restoring the desk does not depend on being signed in: user, venue and dashboard come back
    // from the cache while isSignedIn is false.
    EXPECT_FALSE(session().isSignedIn());
    EXPECT_EQ((*session().user())["name"], "Asha");
    EXPECT_EQ((*session().venue())["name"], "Dosa Café");
    EXPECT_EQ(session().stats()["billsToday"], 3);
    // The stored text names no zone and is read as local time; its fraction .500 must come back as
    // 500 ms, not be dropped.
    EXPECT_EQ(session().lastSyncedAt(), QDateTime(QDate(2026, 12, 22), QTime(18, 0, 0, 500), Qt::LocalTime));
    EXPECT_TRUE(server.requests().isEmpty());
    EXPECT_EQ(seen.size(), 2u);
}

TEST_F(SessionTest, BootIgnoresAnUnreadableSyncTime) {
    for (const char *text : {"", "not a time"}) {
        store("lastSyncedAt", text);
        // Each text gets its own controller, so the second pass cannot pass on state left by the
        // first.
        SessionController fresh(SessionDependencies{temp.cache.get(), server.endpoint(), links, {}});
        test::waitFor(fresh.boot());
        // A bad time counts as no time and boot still finishes, unlike a user of the wrong JSON
        // type, which makes boot throw.
        EXPECT_FALSE(fresh.lastSyncedAt().has_value()) << text;
        EXPECT_FALSE(fresh.loading());
    }
}

TEST_F(SessionTest, BootWithATokenSyncsOnce) {
    store("token", "tok-1");
    test::waitFor(session().boot());
    EXPECT_TRUE(session().isSignedIn());
    EXPECT_EQ(session().api().token(), QStringLiteral("tok-1"));
    EXPECT_EQ(server.requestCount("/api/native/me"), 1);
    EXPECT_EQ(server.requestCount("/api/native/dashboard"), 1);
    EXPECT_EQ(server.requests()[0].header("Authorization"), "Bearer tok-1");
    ASSERT_EQ(seen.size(), 3u); // loading, the refresh's, loaded
    EXPECT_TRUE(seen[1].loading);
    EXPECT_FALSE(seen[2].loading);
}

TEST_F(SessionTest, BootWithoutALinkStaysSignedInOffline) {
    store("token", "tok-1");
    links->answer = {QStringLiteral("none")};
    test::waitFor(session().boot());
    EXPECT_TRUE(session().isSignedIn());
    EXPECT_FALSE(session().online());
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SessionTest, BootWithARefusedTokenEndsSignedOut) {
    store("token", "revoked");
    store("dashboard", Json::parse(R"({"billsToday":3})"));
    // The same reply goes to every path, so the refusal arrives whichever request the refresh
    // sends first.
    server.reply(ScriptedReply::json(401, R"({"error":"Token revoked."})"));
    test::waitFor(session().boot());
    EXPECT_FALSE(session().isSignedIn());
    // The session's own wording, not the server's "Token revoked."
    EXPECT_EQ(session().error(), QStringLiteral("Session expired. Log in again."));
    expectNoSessionKeysCached();
    EXPECT_FALSE(seen.back().loading);
}

TEST_F(SessionTest, BootFailsOnACorruptCacheAndStaysLoading) {
    store("token", "tok-1");
    // An array where boot needs an object makes the read fail; waitFor rethrows that failure here.
    store("user", Json::array());
    EXPECT_THROW(test::waitFor(session().boot()), TypeFailure);
    EXPECT_TRUE(session().loading());
    EXPECT_EQ(session().token(), QStringLiteral("tok-1")); // read before the failure
    // Only the loading state was published: the failure leaves boot before the final state and
    // before any sync.
    EXPECT_EQ(seen.size(), 1u);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST_F(SessionTest, LogoutForgetsTheSessionEverywhere) {
    bootSignedIn();
    // A key outside the session's own, to show that logout does not empty the whole cache.
    store("other", "kept");
    links->answer = {QStringLiteral("none")};
    test::waitFor(session().refresh()); // online false now: logout must keep it
    // Drops the states from boot and refresh, so the count below covers logout alone: one state
    // for the whole sign-out.
    seen.clear();
    test::waitFor(session().logout());
    EXPECT_FALSE(session().isSignedIn());
    EXPECT_FALSE(session().user() || session().venue() || session().dashboard() || session().lastSyncedAt());
    EXPECT_FALSE(session().api().token().has_value());
    EXPECT_FALSE(session().online());
    expectNoSessionKeysCached();
    EXPECT_EQ(cachedText("other"), QStringLiteral("kept"));
    EXPECT_EQ(seen.size(), 1u);
}

struct ViewCase {
    const char *name;
    const char *dashboard; // nullptr: none held
    std::vector<std::string> orderTables;
    std::vector<std::string> kitchenTables;
    // Whether stats() must return the dashboard document itself, compared by address; not read
    // when dashboard is null.
    bool statsIsDashboard;
};

class SessionViewTest : public SessionTest, public ::testing::WithParamInterface<ViewCase> {};

TEST_P(SessionViewTest, ReadsTheDeskThroughTheStatsView) {
    const ViewCase &c = GetParam();
    if (c.dashboard) store("dashboard", Json::parse(c.dashboard));
    test::waitFor(session().boot());
    const auto tables = [](const std::vector<Json> &entries) {
        std::vector<std::string> names;
        names.reserve(entries.size());
        for (const Json &entry : entries)
            names.push_back(entry.value("table", ""));
        return names;
    };
    EXPECT_EQ(tables(session().openOrders()), c.orderTables);
    EXPECT_EQ(tables(session().kitchenTickets()), c.kitchenTables);
    // Equal content would not prove it is the same object, so addresses are compared: with
    // {"stats":3} stats() must fall back to the very document that dashboard() holds.
    if (c.dashboard)
        EXPECT_EQ(&session().stats() == &session().dashboard()->document(), c.statsIsDashboard);
    else
        EXPECT_TRUE(session().stats().empty());
}

// An object under stats replaces the top level as a whole: StatsWins yields "in", not "top". A
// list or number there is ignored. Entries that are not objects are skipped with the order kept,
// so MixedEntries gives A, B. The case names become part of the test names, so they must be unique
// and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Dashboards, SessionViewTest,
    ::testing::Values(
        ViewCase{"NoDashboard", nullptr, {}, {}, false},
        ViewCase{"FlatShape", R"({"orders":[{"table":"A"}],"kitchen":[{"table":"K"}]})", {"A"}, {"K"}, true},
        ViewCase{"StatsWins", R"({"stats":{"orders":[{"table":"in"}]},"orders":[{"table":"top"}]})", {"in"}, {}, false},
        ViewCase{"StatsList", R"({"stats":[1],"orders":[{"table":"top"}]})", {"top"}, {}, true},
        ViewCase{"StatsNumber", R"({"stats":3,"orders":[{"table":"top"}]})", {"top"}, {}, true},
        ViewCase{"MixedEntries", R"({"orders":[1,{"table":"A"},"x",null,{"table":"B"}]})", {"A", "B"}, {}, true},
        ViewCase{"KitchenObject", R"({"kitchen":{"table":"K"}})", {}, {}, true}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace tavero::test
