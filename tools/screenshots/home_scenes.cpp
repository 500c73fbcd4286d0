// The home screen's four tabs, online and offline, with the error banner, with an empty
// desk, with a busy desk (an Indian restaurant's evening) and with ten thousand bills.
#include "scene.h"
#include "stage.h"

#include "cache/local_date_time.h"
#include "fixtures/desk_fixtures.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <QMetaObject>
#include <QQuickItem>
#include <QTest>

namespace tavero::screenshots {
namespace {

using test::ScriptedReply;

const QSize homeWindow{900, 820};

QByteArray bytes(const Json &json) { return QByteArray::fromStdString(json.dump()); }

// Signed in on an earlier run, with this desk in the cache, synced `minutesAgo` minutes ago.
void cacheDesk(Stage &stage, const Json &desk, int minutesAgo) {
    LocalCache &cache = *stage.cache().cache;
    test::waitFor(cache.put(QStringLiteral("token"), Json("tok-screens")));
    test::waitFor(cache.put(QStringLiteral("user"), desk["me"]["user"]));
    test::waitFor(cache.put(QStringLiteral("venue"), desk["me"]["venue"]));
    test::waitFor(cache.put(QStringLiteral("dashboard"), desk["dashboard"]));
    const QString synced = toIsoLocalText(QDateTime::currentDateTime().addSecs(qint64{-60} * minutesAgo));
    test::waitFor(cache.put(QStringLiteral("lastSyncedAt"), Json(synced.toStdString())));
}

// The service answers with this desk.
void serve(Stage &stage, const Json &desk) {
    stage.server().route({{"/api/native/me", ScriptedReply::json(200, bytes(desk["me"]))},
                          {"/api/native/dashboard", ScriptedReply::json(200, bytes(desk["dashboard"]))}});
}

// Every request is cut off: the device has a link, but the service cannot be reached.
void unreachable(Stage &stage) { stage.server().reply(ScriptedReply{{}, false, true}); }

QObject *homeState(Stage &stage) {
    // The restored session's home screen is made asynchronously, beneath the splash.
    return stage.awaitItem(QStringLiteral("homeScreen"))->property("homeState").value<QObject *>();
}

void showTab(Stage &stage, int tab) {
    homeState(stage)->setProperty("selectedTab", tab);
    stage.settle(300);
}

// Restarts signed in; the start-up sync reaches the service with `desk`.
void online(Stage &stage, const Json &desk, int tab) {
    cacheDesk(stage, desk, 90);
    serve(stage, desk);
    stage.boot();
    showTab(stage, tab);
}

// Restarts signed in with `desk` cached 42 minutes ago; the start-up sync cannot reach the service.
void offline(Stage &stage, const Json &desk, int tab) {
    cacheDesk(stage, desk, 42);
    unreachable(stage);
    stage.boot();
    showTab(stage, tab);
}

// Online, but the service refuses the sync with a message: the banner shows.
void refused(Stage &stage, const Json &desk, int tab) {
    cacheDesk(stage, desk, 18);
    stage.server().route(
        {{"/api/native/me",
          ScriptedReply::json(503, R"({"error":"Tavero is down for scheduled maintenance until 4:30 PM."})")}});
    stage.boot();
    showTab(stage, tab);
}

const Json busy() { return fixtures::desk("desk_busy.json"); }
const Json empty() { return fixtures::desk("desk_empty.json"); }
Json thousands() {
    Json desk = busy();
    desk["dashboard"] = fixtures::generatedDashboard(10'000);
    return desk;
}

Scene home(const char *name, std::function<void(Stage &)> prepare) {
    return {QString::fromLatin1(name), std::move(prepare), homeWindow};
}

const AddScenes homeScenes{{
    home("home-online", [](Stage &s) { online(s, busy(), 0); }),
    home("home-offline", [](Stage &s) { offline(s, busy(), 0); }),
    home("home-banner", [](Stage &s) { refused(s, busy(), 0); }),
    home("home-empty", [](Stage &s) { online(s, empty(), 0); }),
    home("orders-busy", [](Stage &s) { online(s, busy(), 1); }),
    home("orders-offline", [](Stage &s) { offline(s, busy(), 1); }),
    home("orders-banner", [](Stage &s) { refused(s, busy(), 1); }),
    home("orders-empty", [](Stage &s) { online(s, empty(), 1); }),
    home("orders-empty-offline", [](Stage &s) { offline(s, empty(), 1); }),
    home("orders-10000",
         [](Stage &s) {
             online(s, thousands(), 1);
             QMetaObject::invokeMethod(s.item(QStringLiteral("homeList")), "positionViewAtIndex", Q_ARG(int, 7342),
                                       Q_ARG(int, 1));
             s.settle(300);
         }),
    home("kitchen-busy", [](Stage &s) { online(s, busy(), 2); }),
    home("kitchen-offline", [](Stage &s) { offline(s, busy(), 2); }),
    home("kitchen-banner", [](Stage &s) { refused(s, busy(), 2); }),
    home("kitchen-empty", [](Stage &s) { online(s, empty(), 2); }),
    home("more", [](Stage &s) { online(s, busy(), 3); }),
    home("more-offline", [](Stage &s) { offline(s, empty(), 3); }),
    home("more-banner", [](Stage &s) { refused(s, busy(), 3); }),
    home("home-refresh-tooltip",
         [](Stage &s) {
             online(s, busy(), 0);
             QQuickItem *refresh = s.item(QStringLiteral("refreshButton"));
             QTest::mouseMove(&s.view(),
                              refresh->mapToScene(QPointF(refresh->width() / 2, refresh->height() / 2)).toPoint());
             s.settle(900); // the tooltip's delay
         }),
    home("home-pull-refreshing",
         [](Stage &s) {
             online(s, busy(), 3);
             serve(s, busy());
             s.server().setHandler([](const test::RecordedRequest &) {
                 return ScriptedReply{{}, true, false};
             }); // never answers
             QMetaObject::invokeMethod(homeState(s), "pullToRefresh");
             s.settle(400);
         }),
}};

} // namespace
} // namespace tavero::screenshots
