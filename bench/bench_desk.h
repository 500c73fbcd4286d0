#pragma once

// A session that holds a generated busy desk, for the home screen's benchmarks.

#include "fixtures/desk_fixtures.h"
#include "platform/network_links.h"
#include "session/session_controller.h"
#include "support/quick_helpers.h"
#include "support/temp_cache.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <memory>

namespace tavero::bench {

using test::ScriptedLinks;

// A signed-in session over a scripted HTTPS server that serves a desk of `entries` bills
// and as many kitchen tickets. Each sync serves the same desk unless `changing` is set:
// then every sync changes every bill's amount.
class BenchDesk {
public:
    explicit BenchDesk(std::size_t entries) {
        const Json desk = fixtures::desk("desk_busy.json");
        me = QByteArray::fromStdString(desk["me"].dump());
        dashboards[0] = QByteArray::fromStdString(fixtures::generatedDashboard(entries, 0).dump());
        dashboards[1] = QByteArray::fromStdString(fixtures::generatedDashboard(entries, 1).dump());
        server.setHandler([this](const test::RecordedRequest &request) {
            if (request.path == "/api/native/me") return test::ScriptedReply::json(200, me);
            if (changing) round = 1 - round;
            return test::ScriptedReply::json(200, dashboards[round]);
        });
        test::waitFor(temp.cache->put(QStringLiteral("token"), Json("tok-bench")));
        session = std::make_unique<SessionController>(SessionDependencies{
            temp.cache.get(), server.endpoint(std::chrono::seconds(60)), std::make_shared<ScriptedLinks>(), {}});
        test::waitFor(session->boot());
    }

    test::TestHttpsServer server;
    test::TempCache temp;
    std::unique_ptr<SessionController> session;
    bool changing = false;

private:
    QByteArray me;
    QByteArray dashboards[2];
    int round = 0;
};

} // namespace tavero::bench
