// Refreshes of a signed-in session against a loopback HTTPS server serving a desk of 100,
// 10,000 or 100,000 bills and as many tickets, with the home screen's state (its Orders tab,
// every bill a row) following the session as on screen:
//   Refresh         a sync that changes every bill's amount: the whole refresh (wall time,
//                   including the network and the cache writes) and the longest stall of the
//                   UI thread's event loop during it, measured by a 1 ms ticker on that loop
//   RefreshSameDesk a sync that finds the same desk: the UI thread's CPU time from the call
//                   to the rows being up to date (ui_cpu_ms)
//   RefreshMemory   eleven changing syncs: anonymous resident memory of the process (the
//                   service's two replies included) after the first and after the eleventh
//                   (anon_first_mb, anon_last_mb, their ratio)
//   SignOutDuringRefresh  a sign-out 0, 40, ... 160 ms into a changing sync (its transfer, its
//                   decoding, its writes), one moment an iteration: the longest stall of the
//                   UI thread from the sign-out to the end of the sync it overtook
#include "bench_desk.h"
#include "core/job_threads.h"
#include "screens/home/home_screen_state.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QThread>
#include <QThreadPool>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <string>
#include <time.h> // NOLINT(modernize-deprecated-headers): clock_gettime is POSIX

namespace {

using namespace tavero;

// A signed-in session over the service, booted, with the home screen's state on its Orders tab.
struct SyncedDesk {
    explicit SyncedDesk(std::size_t entries)
        : service(entries, R"({"user":{"name":"Ananya Rao"},"venue":{"name":"Saffron Table"}})") {
        service.changing = true;
        // What building the replies left in the heap is not the session's.
        malloc_trim(0);
        test::waitFor(temp.cache->put(QStringLiteral("token"), Json("tok-bench")));
        session = std::make_unique<SessionController>(
            SessionDependencies{temp.cache.get(), service.endpoint, std::make_shared<test::ScriptedLinks>(), {}});
        test::waitFor(session->boot());
        home.setSession(session.get());
        home.setSelectedTab(1);
    }
    bench::ServiceThread service;
    test::TempCache temp;
    std::unique_ptr<SessionController> session;
    screens::HomeScreenState home;
};

double threadCpuMs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Once what is being freed aside has been freed.
double anonymousMb() {
    QThreadPool::globalInstance()->waitForDone();
    tavero::JobThreads::idle().waitForDone();
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("RssAnon:", 0) == 0) return std::stod(line.substr(8)) / 1024.0; // kB
    return 0;
}

// The longest the UI thread's event loop went without running a 1 ms ticker, from the
// watch's start to the call of longest().
class StallWatch {
public:
    StallWatch() {
        m_ticker.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_ticker, &QTimer::timeout,
                         [this] { m_longest = std::max(m_longest, m_sinceTick.restart()); });
        m_ticker.start(1);
        m_sinceTick.start();
    }
    [[nodiscard]] qint64 longest() const { return std::max(m_longest, m_sinceTick.elapsed()); }

private:
    QTimer m_ticker;
    QElapsedTimer m_sinceTick;
    qint64 m_longest = 0;
};

void Refresh(benchmark::State &state) {
    SyncedDesk desk(static_cast<std::size_t>(state.range(0)));
    SessionController &session = *desk.session;
    qint64 longestStall = 0;
    for (auto _ : state) {
        const StallWatch watch;
        test::waitFor(session.refresh());
        longestStall = std::max(longestStall, watch.longest());
    }
    state.counters["longest_ui_stall_ms"] = static_cast<double>(longestStall);
}

void RefreshSameDesk(benchmark::State &state) {
    SyncedDesk desk(static_cast<std::size_t>(state.range(0)));
    desk.service.changing = false;
    test::waitFor(desk.session->refresh()); // the desk the next ones find again
    double cpu = 0;
    for (auto _ : state) {
        const double before = threadCpuMs();
        test::waitFor(desk.session->refresh());
        cpu += threadCpuMs() - before;
    }
    state.counters["ui_cpu_ms"] = cpu / static_cast<double>(state.iterations());
}

void RefreshMemory(benchmark::State &state) {
    for (auto _ : state) {
        SyncedDesk desk(static_cast<std::size_t>(state.range(0))); // its boot ran the first sync
        const double first = anonymousMb();
        for (int i = 0; i < 10; ++i)
            test::waitFor(desk.session->refresh());
        const double last = anonymousMb();
        state.counters["anon_first_mb"] = first;
        state.counters["anon_last_mb"] = last;
        state.counters["anon_ratio"] = last / first;
    }
}

void SignOutDuringRefresh(benchmark::State &state) {
    SyncedDesk desk(static_cast<std::size_t>(state.range(0)));
    qint64 longestStall = 0;
    int moment = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (!desk.session->isSignedIn()) { // signed in again, as the next user would
            test::waitFor(desk.temp.cache->put(QStringLiteral("token"), Json("tok-bench")));
            test::waitFor(desk.session->boot());
        }
        state.ResumeTiming();
        auto syncing = desk.session->refresh();
        QEventLoop waiting;
        QTimer::singleShot(40 * (moment++ % 5), &waiting, &QEventLoop::quit);
        waiting.exec();
        const StallWatch watch;
        test::waitFor(desk.session->logout());
        test::waitFor(std::move(syncing));
        longestStall = std::max(longestStall, watch.longest());
        state.PauseTiming();
        tavero::JobThreads::idle().waitForDone(); // what was dropped aside is freed
        state.ResumeTiming();
    }
    state.counters["longest_ui_stall_ms"] = static_cast<double>(longestStall);
}

void statistics(benchmark::internal::Benchmark *b) {
    b->ComputeStatistics("min", [](const std::vector<double> &v) {
         return *std::min_element(v.begin(), v.end());
     })->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
}

BENCHMARK(Refresh)
    ->Apply(statistics)
    ->ArgNames({"entries"})
    ->Arg(100)
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(RefreshSameDesk)
    ->Apply(statistics)
    ->ArgNames({"entries"})
    ->Arg(10'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

BENCHMARK(RefreshMemory)
    ->Apply(statistics)
    ->ArgNames({"entries"})
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

BENCHMARK(SignOutDuringRefresh)
    ->Apply(statistics)
    ->ArgNames({"entries"})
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
