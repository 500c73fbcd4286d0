#pragma once

// A session that holds a generated busy desk, for the home screen's benchmarks.

#include "fixtures/desk_fixtures.h"
#include "platform/network_links.h"
#include "session/session_controller.h"
#include "support/quick_helpers.h"
#include "support/temp_cache.h"
#include "support/test_https_server.h"
#include "support/wait_for.h"

#include <QThread>

#include <atomic>
#include <memory>

namespace tavero::bench {

using test::ScriptedLinks;

// A scripted HTTPS server on a thread of its own, so that serving (and encrypting) a large
// reply is not counted as work of the app's loop. It serves `me` and a desk of `entries`
// bills and as many kitchen tickets; while `changing` is set, every sync changes every
// bill's amount.
class ServiceThread {
public:
    ServiceThread(std::size_t entries, QByteArray meReply) : me(std::move(meReply)) {
        dashboards[0] = QByteArray::fromStdString(fixtures::generatedDashboard(entries, 0).dump());
        dashboards[1] = QByteArray::fromStdString(fixtures::generatedDashboard(entries, 1).dump());
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                server = new test::TestHttpsServer;
                server->setHandler([this](const test::RecordedRequest &request) {
                    if (request.path == "/api/native/me") return test::ScriptedReply::json(200, me);
                    if (changing) round = 1 - round;
                    return test::ScriptedReply::json(200, dashboards[round]);
                });
                endpoint = server->endpoint(std::chrono::seconds(60));
            },
            Qt::BlockingQueuedConnection);
    }
    ~ServiceThread() {
        QMetaObject::invokeMethod(
            &m_anchor, [this] { delete server; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }
    ServiceThread(const ServiceThread &) = delete;
    ServiceThread &operator=(const ServiceThread &) = delete;

    // The dashboard the next sync brings while `changing` is clear.
    [[nodiscard]] QByteArray currentDashboard() const { return dashboards[round]; }

    ApiEndpoint endpoint;
    std::atomic<bool> changing{false};
    const QByteArray me;

private:
    QThread m_thread;
    QObject m_anchor; // lives on m_thread; the server is made and deleted there
    test::TestHttpsServer *server = nullptr;
    QByteArray dashboards[2];
    std::atomic<int> round{0};
};

// A signed-in session over a scripted HTTPS server (on a thread of its own) that serves a
// desk of `entries` bills and as many kitchen tickets. Each sync serves the same desk unless
// `changing` is set: then every sync changes every bill's amount.
class BenchDesk {
public:
    explicit BenchDesk(std::size_t entries)
        : service(entries, QByteArray::fromStdString(fixtures::desk("desk_busy.json")["me"].dump())),
          changing(service.changing) {
        test::waitFor(temp.cache->put(QStringLiteral("token"), Json("tok-bench")));
        session = std::make_unique<SessionController>(
            SessionDependencies{temp.cache.get(), service.endpoint, std::make_shared<ScriptedLinks>(), {}});
        test::waitFor(session->boot());
    }

    ServiceThread service;
    test::TempCache temp;
    std::unique_ptr<SessionController> session;
    std::atomic<bool> &changing;
};

} // namespace tavero::bench
