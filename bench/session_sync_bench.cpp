// One refresh of a signed-in session against a loopback HTTPS server serving a desk of 100,
// 10,000 or 100,000 bills and as many tickets: the whole refresh (wall time, including the
// network and the cache writes) and the longest stall of the UI thread's event loop during
// it, measured by a 1 ms ticker on that loop.
#include "bench_desk.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

namespace {

using namespace tavero;

// The service runs on a thread of its own, so that serving (and encrypting) a large reply
// does not count as a stall of the app's loop.
class ServiceThread {
public:
    explicit ServiceThread(std::size_t entries) {
        dashboards[0] = QByteArray::fromStdString(fixtures::generatedDashboard(entries, 0).dump());
        dashboards[1] = QByteArray::fromStdString(fixtures::generatedDashboard(entries, 1).dump());
        m_anchor.moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(
            &m_anchor,
            [this] {
                server = new test::TestHttpsServer;
                server->setHandler([this](const test::RecordedRequest &request) {
                    if (request.path == "/api/native/me")
                        return test::ScriptedReply::json(
                            200, R"({"user":{"name":"Ananya Rao"},"venue":{"name":"Saffron Table"}})");
                    round = 1 - round; // every sync brings a changed desk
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
    ApiEndpoint endpoint;

private:
    QThread m_thread;
    QObject m_anchor; // lives on m_thread; the server is made and deleted there
    test::TestHttpsServer *server = nullptr;
    QByteArray dashboards[2];
    int round = 0;
};

void Refresh(benchmark::State &state) {
    ServiceThread service(static_cast<std::size_t>(state.range(0)));
    test::TempCache temp;
    test::waitFor(temp.cache->put(QStringLiteral("token"), Json("tok-bench")));
    SessionController session(
        SessionDependencies{temp.cache.get(), service.endpoint, std::make_shared<test::ScriptedLinks>(), {}});
    test::waitFor(session.boot());
    qint64 longestStall = 0;
    for (auto _ : state) {
        QElapsedTimer sinceTick;
        qint64 stall = 0;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] { stall = std::max(stall, sinceTick.restart()); });
        ticker.start(1);
        sinceTick.start();
        test::waitFor(session.refresh());
        stall = std::max(stall, sinceTick.elapsed());
        longestStall = std::max(longestStall, stall);
    }
    state.counters["longest_ui_stall_ms"] = static_cast<double>(longestStall);
}

BENCHMARK(Refresh)
    ->ArgNames({"entries"})
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
