// The cache's reads of a small row against raw SQLite doing the same work on the calling
// thread (the same statement, prepared once and kept as the cache keeps it, and the same
// JSON parse), and a sync's writes:
//   CacheGetString / CacheGetJson  LocalCache, awaited on the caller's event loop
//   RawGetString / RawGetJson      sqlite3 + nlohmann on the caller's thread; held:1 keeps
//                                  the file locked, as the cache does (held:0, SQLite's default,
//                                  locks and unlocks it around each read)
//   QuickThreadRoundTrip           what the cache's thread adds: an empty job, awaited
//   CacheSyncWrite                 user, venue, a large dashboard and the sync time
// Each reads a real file in a temporary directory; raw SQLite opens its file as any program
// would, with SQLite's default locking. The cache's reads are awaited one after
// the other inside one coroutine, as the session does, in batches of 100.
#include "cache/local_cache.h"
#include "core/job_threads.h"
#include "fixtures/desk_fixtures.h"
#include "support/temp_cache.h"
#include "support/wait_for.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>

namespace {

using namespace tavero;

const Json smallUser = {{"name", "Ananya Rao"}, {"email", "ananya@saffron.example"}, {"role", "owner"}};

// The same two rows in three files of the cache's making: one the cache reads; the others,
// their caches closed, for raw SQLite with its default locking and with the file held (an
// open cache holds its file for itself).
struct Fixture {
    Fixture() {
        for (test::TempCache *made : {&temp, &forRaw, &forRawHeld}) {
            test::waitFor(made->cache->put(QStringLiteral("token"), Json("tok-4f1c9a7e2b")));
            test::waitFor(made->cache->put(QStringLiteral("user"), smallUser));
        }
        forRaw.cache.reset();
        forRawHeld.cache.reset();
    }
    test::TempCache temp;
    test::TempCache forRaw;
    test::TempCache forRawHeld;
};

Fixture &fixture() {
    static Fixture shared;
    return shared;
}

constexpr int batch = 100;

QCoro::Task<void> readStrings(LocalCache &cache) {
    for (int i = 0; i < batch; ++i)
        benchmark::DoNotOptimize(co_await cache.getString(QStringLiteral("token")));
}
QCoro::Task<void> readObjects(LocalCache &cache) {
    for (int i = 0; i < batch; ++i)
        benchmark::DoNotOptimize(co_await cache.getJson(QStringLiteral("user")));
}

void CacheGetString(benchmark::State &state) {
    LocalCache &cache = *fixture().temp.cache;
    while (state.KeepRunningBatch(batch))
        test::waitFor(readStrings(cache));
}

void CacheGetJson(benchmark::State &state) {
    LocalCache &cache = *fixture().temp.cache;
    while (state.KeepRunningBatch(batch))
        test::waitFor(readObjects(cache));
}

// The connection and its select statement, prepared once. A held connection keeps its file
// locked from its first statement on, as the cache's does.
struct RawConnection {
    enum class Locking { Default, Held };
    explicit RawConnection(Locking locking) {
        const test::TempCache &file = locking == Locking::Held ? fixture().forRawHeld : fixture().forRaw;
        sqlite3_open_v2(file.path().toStdString().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        if (locking == Locking::Held) sqlite3_exec(db, "PRAGMA locking_mode = EXCLUSIVE", nullptr, nullptr, nullptr);
        sqlite3_prepare_v2(db, "SELECT * FROM kv WHERE key = ? LIMIT 1", -1, &select, nullptr);
    }
    sqlite3 *db = nullptr;
    sqlite3_stmt *select = nullptr;
};

RawConnection &rawConnection(RawConnection::Locking locking = RawConnection::Locking::Default) {
    static RawConnection byDefault(RawConnection::Locking::Default);
    static RawConnection held(RawConnection::Locking::Held);
    return locking == RawConnection::Locking::Held ? held : byDefault;
}

// The stored text of `key`, read as LocalCache does, on this thread.
std::string rawRead(RawConnection &raw, const char *key) {
    sqlite3_bind_text(raw.select, 1, key, -1, SQLITE_TRANSIENT);
    std::string text;
    if (sqlite3_step(raw.select) == SQLITE_ROW)
        text.assign(reinterpret_cast<const char *>(sqlite3_column_text(raw.select, 1)),
                    static_cast<std::size_t>(sqlite3_column_bytes(raw.select, 1)));
    sqlite3_reset(raw.select);
    sqlite3_clear_bindings(raw.select);
    return text;
}

void RawGetString(benchmark::State &state) {
    RawConnection &db = rawConnection(static_cast<RawConnection::Locking>(state.range(0)));
    for (auto _ : state) {
        const std::string stored = rawRead(db, "token");
        const Json value = Json::parse(stored);
        benchmark::DoNotOptimize(QString::fromStdString(value.is_string() ? value.get<std::string>() : stored));
    }
}

void RawGetJson(benchmark::State &state) {
    RawConnection &db = rawConnection(static_cast<RawConnection::Locking>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(Json::parse(rawRead(db, "user")));
}

// A sync's four writes (user, venue, a dashboard of `entries` bills, the sync time) through
// LocalCache::apply, the dashboard changing on every write as a running service's would.
void CacheSyncWrite(benchmark::State &state) {
    test::TempCache temp;
    const auto entries = static_cast<std::size_t>(state.range(0));
    const std::shared_ptr<const Json> dashboards[2] = {
        std::make_shared<const Json>(fixtures::generatedDashboard(entries, 0)),
        std::make_shared<const Json>(fixtures::generatedDashboard(entries, 1))};
    const auto user = std::make_shared<const Json>(smallUser);
    const auto venue = std::make_shared<const Json>(Json{{"name", "Saffron Table"}});
    const auto synced = std::make_shared<const Json>("2026-12-25T04:05:06.789");
    int round = 0;
    for (auto _ : state) {
        round = 1 - round;
        test::waitFor(temp.cache->apply({{QStringLiteral("user"), user},
                                         {QStringLiteral("venue"), venue},
                                         {QStringLiteral("dashboard"), dashboards[round]},
                                         {QStringLiteral("lastSyncedAt"), synced}}));
    }
}

// The quick thread's round trip alone: a job that does nothing, awaited.
QCoro::Task<void> emptyJobs(JobThreads &threads) {
    for (int i = 0; i < batch; ++i) {
        auto job = threads.run([] { return 1; });
        benchmark::DoNotOptimize(co_await std::move(job));
    }
}

void QuickThreadRoundTrip(benchmark::State &state) {
    const auto threads = JobThreads::quickThread();
    while (state.KeepRunningBatch(batch))
        test::waitFor(emptyJobs(*threads));
}

void statistics(benchmark::internal::Benchmark *b) {
    b->Unit(benchmark::kMicrosecond)
        ->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); })
        ->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(CacheGetString)->Apply(statistics);
BENCHMARK(RawGetString)->ArgNames({"held"})->Arg(0)->Arg(1)->Apply(statistics);
BENCHMARK(CacheGetJson)->Apply(statistics);
BENCHMARK(RawGetJson)->ArgNames({"held"})->Arg(0)->Arg(1)->Apply(statistics);
BENCHMARK(QuickThreadRoundTrip)->Apply(statistics);
BENCHMARK(CacheSyncWrite)
    ->ArgNames({"entries"})
    ->Arg(10'000)
    ->Arg(100'000)
    ->Apply(statistics)
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
