/*
 * Gives a session test a controller wired to a scripted HTTPS server, a temporary cache, scripted
 * network links and a clock the test sets. The constructor routes good replies for me and
 * dashboard, so a test scripts only what differs. The controller is made at the first call of
 * session(), so what a test stores or routes before that call is in place when it boots. From then
 * on each notification adds a snapshot to seen, which tests clear to count from a known point.
 */
#pragma once

#include "cache/local_cache.h"
#include "core/failures.h"
#include "platform/network_links.h"
#include "session/session_controller.h"
#include "support/scripted_links.h"
#include "support/temp_cache.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace tavero::test {

// What a listener saw at one notification.
struct Seen {
    bool loading;
    bool online;
    bool signedIn;
    QString error;
};

inline const QByteArray signedInMeReply =
    R"({"user":{"name":"Ananya Rao","role":"owner"},"venue":{"name":"Saffron Table","slug":"saffron-table","planOpen":true}})";
inline const QByteArray oneBillDashboardReply =
    R"({"stats":{"day":"Tue, 22 Dec","salesTodayLabel":"₹1,24,500","billsToday":42,"orders":[{"table":"T4","status":"open","channel":"dine-in","totalLabel":"₹2,340"}],"kitchen":[{"table":"T4","status":"preparing","lines":[{"qty":2,"name":"Paneer Tikka"}]}]}})";

// A session over a real cache file and a real HTTPS server on loopback.
class SessionTest : public ::testing::Test {
protected:
    SessionTest() {
        server.route({{"/api/native/me", ScriptedReply::json(200, signedInMeReply)},
                      {"/api/native/dashboard", ScriptedReply::json(200, oneBillDashboardReply)}});
    }

    SessionController &session() {
        if (!m_session) {
            // The clock reads `now` at each call, so a test moves time by assigning the member,
            // also after the controller is made.
            m_session = std::make_unique<SessionController>(
                SessionDependencies{temp.cache.get(), server.endpoint(), links, [this] { return now; }});
            QObject::connect(m_session.get(), &SessionController::notified, [this] {
                seen.push_back(
                    {m_session->loading(), m_session->online(), m_session->isSignedIn(), m_session->errorText()});
            });
        }
        return *m_session;
    }

    LocalCache &cache() { return *temp.cache; }
    void store(const char *key, const Json &value) { test::waitFor(cache().put(QString::fromLatin1(key), value)); }
    std::optional<QString> cachedText(const char *key) {
        return test::waitFor(cache().getString(QString::fromLatin1(key)));
    }
    void expectNoSessionKeysCached() {
        for (const char *key : LocalCache::sessionKeys)
            EXPECT_FALSE(cachedText(key).has_value()) << key;
    }
    // Signs in through a cached token, as after a restart.
    void bootSignedIn(const char *token = "tok-1") {
        store("token", token);
        test::waitFor(session().boot());
        // Drops what boot notified, so that a test counts only the notifications of its own steps.
        seen.clear();
    }

    TestHttpsServer server;
    TempCache temp;
    std::shared_ptr<ScriptedLinks> links = std::make_shared<ScriptedLinks>();
    QDateTime now{QDate(2026, 12, 22), QTime(19, 30, 5, 120), Qt::LocalTime};
    std::vector<Seen> seen;

private:
    // Declared last so that it is destroyed first: the controller uses the cache, and its
    // callbacks read `now` and append to seen.
    std::unique_ptr<SessionController> m_session;
};

} // namespace tavero::test
