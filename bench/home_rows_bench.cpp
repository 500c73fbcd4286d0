// Building the home screen's body from a session notification, for 100 to 100,000 open
// bills and as many kitchen tickets.
//
//   NotifyUnchanged  the session notifies with the same documents (a refresh that went
//                    offline): nothing is built
//   SyncSameDesk     a sync brought a new but equal desk: compared, nothing is built
//   SyncChangedDesk  a sync changed every bill's amount: rows built and merged, one change
//                    report for the run of changed rows
//   BuildRows        the rows alone, without the model
//   SwitchTab        picking another tab: its rows built and swapped in at once
//   ReadRows         every role of every row read once, as delegates read a row that
//                    scrolls into view; heap_per_row is what the model holds on to after
#include "api/payloads.h"
#include "bench_desk.h"
#include "screens/home/home_rows_model.h"
#include "screens/home/home_screen_state.h"
#include "screens/home/home_tabs.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <map>

namespace tavero::bench {
namespace {

using screens::HomeScreenState;

// The desks of each size, made once and dropped before the application ends.
std::map<std::size_t, std::unique_ptr<BenchDesk>> desks;

BenchDesk &deskOf(std::size_t entries) {
    auto &desk = desks[entries];
    if (!desk) desk = std::make_unique<BenchDesk>(entries);
    return *desk;
}

screens::DeskState stateOf(const SessionController &session) {
    return {*session.dashboard(), session.venue().get(), session.online(), session.lastSyncedAt(),
            QDateTime::currentDateTime()};
}

void setCounters(benchmark::State &state, std::size_t rows) { state.counters["rows"] = static_cast<double>(rows); }

void NotifyUnchanged(benchmark::State &state) {
    BenchDesk &desk = deskOf(static_cast<std::size_t>(state.range(0)));
    HomeScreenState screen;
    screen.setSession(desk.session.get());
    screen.setSelectedTab(static_cast<int>(state.range(1)));
    for (auto _ : state)
        emit desk.session->notified();
    setCounters(state, screen.rows()->rows().size());
}

// Times the screen's handling of the notification that ends each sync: a slot connected
// before the screen's takes the start, one connected after it the end.
void Sync(benchmark::State &state, bool changing) {
    BenchDesk &desk = deskOf(static_cast<std::size_t>(state.range(0)));
    desk.changing = changing;
    QObject guard;
    std::chrono::steady_clock::time_point started, ended;
    QObject::connect(desk.session.get(), &SessionController::notified, &guard,
                     [&] { started = std::chrono::steady_clock::now(); });
    HomeScreenState screen;
    screen.setSession(desk.session.get());
    screen.setSelectedTab(static_cast<int>(state.range(1)));
    QObject::connect(desk.session.get(), &SessionController::notified, &guard,
                     [&] { ended = std::chrono::steady_clock::now(); });
    for (auto _ : state) {
        test::waitFor(desk.session->refresh());
        state.SetIterationTime(std::chrono::duration<double>(ended - started).count());
    }
    desk.changing = false;
    setCounters(state, screen.rows()->rows().size());
}
void SyncSameDesk(benchmark::State &state) { Sync(state, false); }
void SyncChangedDesk(benchmark::State &state) { Sync(state, true); }

void BuildRows(benchmark::State &state) {
    BenchDesk &desk = deskOf(static_cast<std::size_t>(state.range(0)));
    const auto tab = static_cast<screens::Tab>(state.range(1));
    std::size_t rows = 0;
    for (auto _ : state) {
        std::vector<screens::HomeRow> built = screens::bodyRows(tab, stateOf(*desk.session), {});
        rows = built.size();
        benchmark::DoNotOptimize(built);
    }
    setCounters(state, rows);
}

void SwitchTab(benchmark::State &state) {
    BenchDesk &desk = deskOf(static_cast<std::size_t>(state.range(0)));
    HomeScreenState screen;
    screen.setSession(desk.session.get());
    int tab = 1;
    for (auto _ : state) {
        tab = tab == 1 ? 2 : 1;
        screen.setSelectedTab(tab);
    }
    setCounters(state, screen.rows()->rows().size());
}

void ReadRows(benchmark::State &state) {
    BenchDesk &desk = deskOf(static_cast<std::size_t>(state.range(0)));
    const auto tab = static_cast<screens::Tab>(state.range(1));
    double keptBytes = 0;
    std::size_t rows = 0;
    for (auto _ : state) {
        screens::HomeRowsModel model;
        model.replace(screens::bodyRows(tab, stateOf(*desk.session), {}), desk.session->dashboard());
        const QList<int> roles = model.roleNames().keys();
        rows = model.rows().size();
        const std::size_t heapBefore = mallinfo2().uordblks;
        const auto started = std::chrono::steady_clock::now();
        for (int row = 0; row < model.rowCount(); ++row) {
            const QModelIndex index = model.index(row);
            for (const int role : roles) {
                QVariant value = model.data(index, role);
                benchmark::DoNotOptimize(value);
            }
        }
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count());
        keptBytes += static_cast<double>(mallinfo2().uordblks) - static_cast<double>(heapBefore);
    }
    state.counters["heap_per_row"] = keptBytes / static_cast<double>(state.iterations()) /
                                     static_cast<double>(std::max<std::size_t>(rows, 1));
    setCounters(state, rows);
}

void sizesAndTabs(benchmark::internal::Benchmark *b) {
    b->ArgNames({"entries", "tab"})->Unit(benchmark::kMillisecond);
    for (std::int64_t entries : {100, 10'000, 100'000})
        for (std::int64_t tab : {0, 1, 2})
            b->Args({entries, tab});
}

void syncs(benchmark::internal::Benchmark *b) {
    b->ArgNames({"entries", "tab"})->UseManualTime()->Unit(benchmark::kMillisecond);
    for (std::int64_t entries : {100, 10'000, 100'000})
        for (std::int64_t tab : {0, 1, 2})
            b->Args({entries, tab})->Iterations(entries >= 100'000 ? 4 : 20);
}

BENCHMARK(NotifyUnchanged)->Apply(sizesAndTabs);
BENCHMARK(SyncSameDesk)->Apply(syncs);
BENCHMARK(SyncChangedDesk)->Apply(syncs);
BENCHMARK(BuildRows)->Apply(sizesAndTabs);
// A fixed count: reading the heap's figures walks the allocator's lists, slower than a small read.
BENCHMARK(ReadRows)->Apply(sizesAndTabs)->UseManualTime()->Iterations(5);
BENCHMARK(SwitchTab)->ArgNames({"entries"})->Unit(benchmark::kMillisecond)->Arg(100)->Arg(10'000)->Arg(100'000);

} // namespace
} // namespace tavero::bench

int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tavero::bench::desks.clear();
    return 0;
}
