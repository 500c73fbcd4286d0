// Booting a signed-in session from a cache that holds a desk of 10,000 or 100,000 bills,
// as start-up does (offline, so no network takes part), followed by the home screen's
// first build of its rows: the longest stall of the UI thread's event loop meanwhile,
// measured by a 1 ms ticker on that loop (longest_stall_ms), and the wall time.
#include "fixtures/desk_fixtures.h"
#include "screens/home/home_screen_state.h"
#include "session/session_controller.h"
#include "support/scripted_links.h"
#include "support/temp_cache.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <map>

namespace {

using namespace tavero;
using screens::HomeScreenState;

// One cache file per desk size, written once; removed before the application object goes.
std::map<std::size_t, std::unique_ptr<test::TempCache>> caches;

test::TempCache &cacheWithDesk(std::size_t entries) {
    auto &slot = caches[entries];
    if (!slot) {
        slot = std::make_unique<test::TempCache>();
        const Json desk = fixtures::desk("desk_busy.json");
        test::waitFor(slot->cache->put(QStringLiteral("token"), Json("tok-bench")));
        test::waitFor(slot->cache->put(QStringLiteral("user"), desk["me"]["user"]));
        test::waitFor(slot->cache->put(QStringLiteral("venue"), desk["me"]["venue"]));
        test::waitFor(slot->cache->put(QStringLiteral("dashboard"), fixtures::generatedDashboard(entries)));
        test::waitFor(slot->cache->put(QStringLiteral("lastSyncedAt"), Json("2026-12-22T09:05:03.250")));
        slot->cache.reset(); // closed: each boot opens the file with a cache of its own
        // Writing the desk freed a large document on this thread; glibc would merge those
        // free chunks at the next large allocation (150 ms at 100,000 bills, seen with
        // perf in malloc_consolidate), a cost that a starting app does not have.
        malloc_trim(0);
    }
    return *slot;
}

void BootWithCachedDesk(benchmark::State &state) {
    test::TempCache &temp = cacheWithDesk(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        // A fresh cache object, so the opening is part of the boot as at start-up.
        state.PauseTiming();
        auto cache = std::make_unique<LocalCache>(temp.path());
        state.ResumeTiming();
        qint64 stall = 0;
        QElapsedTimer sinceTick;
        QTimer ticker;
        ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&ticker, &QTimer::timeout, [&] { stall = std::max(stall, sinceTick.restart()); });
        ticker.start(1);
        sinceTick.start();
        {
            // Freeing the previous boot's desk (on this thread, untimed) leaves the same
            // free chunks behind as the seeding did.
            auto noLink = std::make_shared<test::ScriptedLinks>();
            noLink->setUp(false);
            SessionController session(SessionDependencies{cache.get(), std::nullopt, noLink, {}});
            test::waitFor(session.boot());
            HomeScreenState home;
            home.setSession(&session);
            stall = std::max(stall, sinceTick.restart());
            // Freeing the desk belongs to the process's end, not to the boot.
            state.PauseTiming();
        }
        cache.reset();
        malloc_trim(0);
        state.ResumeTiming();
        state.counters["longest_stall_ms"] = static_cast<double>(stall);
    }
}

BENCHMARK(BootWithCachedDesk)
    ->ArgNames({"entries"})
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
    ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });

} // namespace

int main(int argc, char **argv) {
    QStandardPaths::setTestModeEnabled(true);
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    caches.clear();
    return 0;
}
