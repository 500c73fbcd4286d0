// From a session notification to the next rendered frame of the home screen, for 100 to
// 100,000 open bills and as many kitchen tickets. Needs a display: run it under Xvfb,
//   xvfb-run -s "-screen 0 1400x1000x24" ./home_frame_bench
//
//   SyncSameDesk     a sync that found the same desk notifies; the frame after it
//   SyncChangedDesk  a sync that changed every bill's amount notifies; the frame after it
//   SwitchTab        picking Orders or Kitchen; the frame that shows the other tab
//   ScrollFar        jumping far down the list; the frame that shows those rows
//   BareWindowChange the reference: a bare window (a Rectangle and a Text) whose text
//                    changes; the frame that shows it
//   RefreshToFrame   Ctrl+R's wait: from the call of refresh (a desk whose every amount
//                    changes) to the first frame swapped after its notification
//   RefreshFloor     the least that wait could be, less one frame: the same two exchanges
//                    by libcurl alone, each on a fresh connection as the app makes them, and
//                    simdjson's parse of the dashboard's bytes (bench/run.sh adds a bare
//                    window's change frame to it)
// Times are wall-clock, from the notification (or the action) to the frame's swap.
#include "bench_desk.h"
#include "core/job_threads.h"
#include "scene_graph_backend.h"
#include "screens/home/home_screen_state.h"
#include "theme/theme.h"

#include <QDeadlineTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QTimer>

#include <benchmark/benchmark.h>
#include <curl/curl.h>
#include <simdjson.h>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace tavero::bench {
namespace {

using screens::HomeScreenState;

using Clock = std::chrono::steady_clock;

// A home screen in its own window over a bench desk.
class BenchScreen {
public:
    explicit BenchScreen(std::size_t entries) : desk(entries) {
        // Connected before the screen, so the time is taken before the screen reacts.
        QObject::connect(desk.session.get(), &SessionController::notified, [this] {
            if (!m_awaitNotification) return;
            m_awaitNotification = false;
            if (m_timedFromCall)
                m_armed = true; // the clock runs since the call; the next frame ends it
            else
                arm();
            view.update(); // a notification that changes nothing must still end in a frame to time
        });
        // Emitted on the render thread: take the time there, then wake the waiting loop.
        QObject::connect(
            &view, &QQuickWindow::frameSwapped, &view,
            [this] {
                if (!m_armed.exchange(false)) return;
                m_swappedAt = Clock::now();
                m_swapped = true;
                QMetaObject::invokeMethod(
                    &view, [] {}, Qt::QueuedConnection);
            },
            Qt::DirectConnection);

        view.setColor(theme::taveroTheme().pageBackground);
        view.engine()->addImportPath(QStringLiteral("qrc:/"));
        view.setInitialProperties({{QStringLiteral("session"), QVariant::fromValue(desk.session.get())}});
        view.setSource(QUrl(QStringLiteral("qrc:/Tavero/screens/home/HomeScreen.qml")));
        if (!view.rootObject()) qFatal("the home screen did not load");
        view.resize(900, 1000);
        view.show();
        state = view.rootObject()->property("homeState").value<HomeScreenState *>();
        list = view.rootObject()->findChild<QQuickItem *>(QStringLiteral("homeList"));
        settle();
    }

    // Runs `action` and returns the seconds from the time it marks to the next swapped frame.
    template <typename Action> double timeToFrame(Action action) {
        m_swapped = false;
        action();
        const QDeadlineTimer limit(10'000);
        while (!m_swapped) {
            if (limit.hasExpired()) qFatal("no frame was rendered");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        return std::chrono::duration<double>(m_swappedAt - m_startedAt).count();
    }
    double syncToFrame() {
        return timeToFrame([this] {
            m_timedFromCall = false;
            m_awaitNotification = true;
            m_refresh.emplace(desk.session->refresh());
        });
    }
    double refreshToFrame() {
        return timeToFrame([this] {
            m_timedFromCall = true;
            m_startedAt = Clock::now();
            m_awaitNotification = true;
            m_refresh.emplace(desk.session->refresh());
        });
    }
    double actionToFrame(const std::function<void()> &change) {
        return timeToFrame([&] {
            arm();
            change();
            view.update();
        });
    }
    // Between two timed actions: the refresh ended, the documents it let go freed on the
    // pool's threads (a person's next Ctrl+R comes seconds later, not within milliseconds).
    void settle() {
        if (m_refresh) test::waitFor(std::move(*m_refresh));
        m_refresh.reset();
        JobThreads::shared().waitForDone();
        JobThreads::idle().waitForDone();
        QEventLoop idle;
        QTimer::singleShot(30, &idle, &QEventLoop::quit);
        idle.exec();
    }

    BenchDesk desk;
    QQuickView view;
    HomeScreenState *state = nullptr;
    QQuickItem *list = nullptr;

private:
    void arm() {
        m_startedAt = Clock::now();
        m_armed = true;
    }

    bool m_awaitNotification = false;
    bool m_timedFromCall = false;
    std::atomic<bool> m_armed = false;
    std::atomic<bool> m_swapped = false;
    Clock::time_point m_startedAt;
    Clock::time_point m_swappedAt;
    std::optional<QCoro::Task<void>> m_refresh;
};

// One window at a time, kept while the benchmarks of one size run; closed before the
// application ends.
std::unique_ptr<BenchScreen> screen;

BenchScreen &screenOf(std::size_t entries) {
    static std::size_t shown = 0;
    if (!screen || shown != entries) {
        screen.reset();
        screen = std::make_unique<BenchScreen>(entries);
        shown = entries;
    }
    return *screen;
}

void Sync(benchmark::State &state, bool changing) {
    BenchScreen &screen = screenOf(static_cast<std::size_t>(state.range(0)));
    screen.state->setSelectedTab(static_cast<int>(state.range(1)));
    screen.desk.changing = changing;
    screen.settle();
    for (auto _ : state) {
        state.SetIterationTime(screen.syncToFrame());
        state.PauseTiming();
        screen.settle();
        state.ResumeTiming();
    }
    screen.desk.changing = false;
}
void SyncSameDesk(benchmark::State &state) { Sync(state, false); }
void SyncChangedDesk(benchmark::State &state) { Sync(state, true); }

void RefreshToFrame(benchmark::State &state) {
    BenchScreen &screen = screenOf(static_cast<std::size_t>(state.range(0)));
    screen.state->setSelectedTab(static_cast<int>(state.range(1)));
    screen.desk.changing = true;
    screen.settle();
    for (auto _ : state) {
        state.SetIterationTime(screen.refreshToFrame());
        state.PauseTiming();
        screen.settle();
        state.ResumeTiming();
    }
    screen.desk.changing = false;
}

std::size_t appendBody(char *data, std::size_t size, std::size_t count, void *body) {
    static_cast<std::string *>(body)->append(data, size * count);
    return size * count;
}

// One GET as the app sends it, on a fresh connection: the reply's body.
std::string curlGet(const ApiEndpoint &endpoint, const char *path) {
    CURL *handle = curl_easy_init();
    const std::string url = endpoint.origin.toString().toStdString() + path;
    curl_slist *headers = curl_slist_append(nullptr, "Accept: application/json");
    headers = curl_slist_append(headers, "Authorization: Bearer tok-bench");
    curl_blob ca{const_cast<char *>(endpoint.extraCaPem.constData()),
                 static_cast<std::size_t>(endpoint.extraCaPem.size()), CURL_BLOB_NOCOPY};
    std::string body;
    curl_easy_setopt(handle, CURLOPT_URL, url.c_str());
    curl_easy_setopt(handle, CURLOPT_HTTPHEADER, headers);
    curl_easy_setopt(handle, CURLOPT_CAINFO_BLOB, &ca);
    curl_easy_setopt(handle, CURLOPT_FRESH_CONNECT, 1L);
    curl_easy_setopt(handle, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(handle, CURLOPT_PROXY, "");
    curl_easy_setopt(handle, CURLOPT_WRITEFUNCTION, appendBody);
    curl_easy_setopt(handle, CURLOPT_WRITEDATA, &body);
    const CURLcode result = curl_easy_perform(handle);
    curl_slist_free_all(headers);
    curl_easy_cleanup(handle);
    if (result != CURLE_OK) qFatal("the floor's exchange failed: %s", curl_easy_strerror(result));
    return body;
}

void RefreshFloor(benchmark::State &state) {
    BenchScreen &screen = screenOf(static_cast<std::size_t>(state.range(0)));
    screen.desk.changing = true;
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const ApiEndpoint endpoint = screen.desk.service.endpoint;
    simdjson::dom::parser parser;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(curlGet(endpoint, "/api/native/me"));
        const std::string dashboard = curlGet(endpoint, "/api/native/dashboard");
        simdjson::dom::element root;
        if (parser.parse(dashboard).get(root) != simdjson::SUCCESS) qFatal("the floor's dashboard did not parse");
        state.SetIterationTime(std::chrono::duration<double>(Clock::now() - start).count());
    }
    screen.desk.changing = false;
}

void SwitchTab(benchmark::State &state) {
    BenchScreen &screen = screenOf(static_cast<std::size_t>(state.range(0)));
    for (auto _ : state) {
        const int next = screen.state->selectedTab() == 1 ? 2 : 1;
        state.SetIterationTime(screen.actionToFrame([&] { screen.state->setSelectedTab(next); }));
        screen.settle();
    }
}

void ScrollFar(benchmark::State &state) {
    BenchScreen &screen = screenOf(static_cast<std::size_t>(state.range(0)));
    screen.state->setSelectedTab(1);
    screen.settle();
    int target = 0;
    for (auto _ : state) {
        target = (target + 7919) % static_cast<int>(state.range(0));
        state.SetIterationTime(screen.actionToFrame(
            [&] { QMetaObject::invokeMethod(screen.list, "positionViewAtIndex", Q_ARG(int, target), Q_ARG(int, 1)); }));
        screen.settle();
    }
}

// The least a change can cost: a bare window of the same size whose one Text changes.
void BareWindowChange(benchmark::State &state) {
    QQuickView view;
    view.setColor(theme::taveroTheme().pageBackground);
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nRectangle { color: \"#FFF7F0\"; property int round: 0\n"
                      "  Text { anchors.centerIn: parent; font.pixelSize: 28; text: \"Round \" + parent.round } }",
                      QUrl(QStringLiteral("bare.qml")));
    auto *root = qobject_cast<QQuickItem *>(component.create());
    view.setContent(QUrl(), &component, root);
    view.resize(900, 1000);
    view.show();
    std::atomic<bool> armed = false, swapped = false;
    Clock::time_point startedAt, swappedAt;
    QObject::connect(
        &view, &QQuickWindow::frameSwapped, &view,
        [&] {
            if (!armed.exchange(false)) return;
            swappedAt = Clock::now();
            swapped = true;
            QMetaObject::invokeMethod(
                &view, [] {}, Qt::QueuedConnection);
        },
        Qt::DirectConnection);
    const auto settle = [] {
        QEventLoop idle;
        QTimer::singleShot(30, &idle, &QEventLoop::quit);
        idle.exec();
    };
    settle();
    int round = 0;
    for (auto _ : state) {
        swapped = false;
        startedAt = Clock::now();
        armed = true;
        root->setProperty("round", ++round);
        const QDeadlineTimer limit(10'000);
        while (!swapped) {
            if (limit.hasExpired()) qFatal("no frame was rendered");
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 100);
        }
        state.SetIterationTime(std::chrono::duration<double>(swappedAt - startedAt).count());
        settle();
    }
}

// Google Benchmark keeps one iteration count per registered family, so each desk size is
// registered on its own: a large desk takes fewer iterations than a small one.
void registerAll() {
    const auto common = [](benchmark::internal::Benchmark *b, int iterations) {
        b->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(iterations);
        b->ComputeStatistics("min", [](const std::vector<double> &v) { return *std::min_element(v.begin(), v.end()); });
        b->ComputeStatistics("max", [](const std::vector<double> &v) { return *std::max_element(v.begin(), v.end()); });
    };
    for (const std::int64_t entries : {100, 10'000, 100'000}) {
        const int iterations = entries >= 100'000 ? 3 : 10;
        for (const std::int64_t tab : {0, 1, 2}) {
            common(benchmark::RegisterBenchmark("SyncSameDesk", SyncSameDesk)
                       ->ArgNames({"entries", "tab"})
                       ->Args({entries, tab}),
                   iterations);
            common(benchmark::RegisterBenchmark("SyncChangedDesk", SyncChangedDesk)
                       ->ArgNames({"entries", "tab"})
                       ->Args({entries, tab}),
                   iterations);
        }
    }
    for (const std::int64_t entries : {10'000, 100'000}) {
        const int iterations = entries >= 100'000 ? 5 : 10;
        common(benchmark::RegisterBenchmark("RefreshToFrame", RefreshToFrame)
                   ->ArgNames({"entries", "tab"})
                   ->Args({entries, 1}),
               iterations);
        common(benchmark::RegisterBenchmark("RefreshFloor", RefreshFloor)->ArgNames({"entries"})->Arg(entries),
               iterations);
    }
    using Function = void (*)(benchmark::State &);
    for (const auto &[name, function] : {std::pair<const char *, Function>{"SwitchTab", SwitchTab},
                                         std::pair<const char *, Function>{"ScrollFar", ScrollFar}})
        for (const std::int64_t entries : {100, 10'000, 100'000})
            common(benchmark::RegisterBenchmark(name, function)->ArgNames({"entries"})->Arg(entries), 20);
    common(benchmark::RegisterBenchmark("BareWindowChange", BareWindowChange), 20);
}

} // namespace
} // namespace tavero::bench

int main(int argc, char **argv) {
    QGuiApplication app(argc, argv);
    QFont font = QGuiApplication::font();
    font.setFamily(tavero::theme::taveroTheme().fontFamily);
    QGuiApplication::setFont(font);
    // The windows draw as the program's would on this display.
    tavero::linuxhost::chooseSceneGraphBackend();
    tavero::bench::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    tavero::bench::screen.reset();
    return 0;
}
