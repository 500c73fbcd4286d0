// Starts a windowed program several times under the swap shim (swap_shim.cpp) and reports,
// per run and as median / minimum / maximum:
//   first_swap_ms     process start (just before fork) to the first buffer swap
//   screen_first_ms   process start to the first swap that shows the screen named by
//                     --screen (the app announces its root's screens to the shim); for a
//                     program that announces none, the first swap
//   longest_gap_ms    the longest time between two swaps from the first one to that one
//                     (each run's line on standard error lists all of them, gaps_ms)
//   last_distinct_ms  process start to the last swap that showed a new picture before the
//                     picture first stayed unchanged for 400 ms: the screen is complete then
//                     (a focused field's cursor, blinking every 530 ms, is no longer drawing it)
//   swaps, distinct   buffer swaps and new pictures within the window
//   cpu_ms            CPU time of all the program's threads in the first --window seconds
//   pss_anon_mb       anonymous proportional set size --pss-after seconds after the first swap
// The probe gives the window the keyboard as soon as it is mapped, as a window manager does.
// With --type N, each turn also runs the program once more and types N digits from the
// moment its window is mapped, one every --key-interval ms; at the window's end it copies
// the focused field's text (Ctrl+A, Ctrl+C) and reads the clipboard:
//   keys_lost         digits typed that the field does not hold
//   first_key_ms      process start to the first swap, at or after the screen's first one,
//                     whose picture no untyped run of the same program showed there
// With --idle S the window never gets the keyboard, and the probe counts what the program
// does in the S seconds after the window: idle_swaps, idle_cpu_ms.
//
//   first_frame_probe --shim libswap_shim.so [--runs 7] [--window 2.3] [--pss-after 2.0]
//                     [--desk busy|ENTRIES] [--screen NAME] [--type N] [--key-interval MS]
//                     [--idle S] [--reference PROGRAM] -- program [arguments]
// With --reference, each run of the program follows a run of PROGRAM (no arguments, no desk),
// and PROGRAM's figures are reported too, as reference_<figure>. Taking the two turn by turn
// lets a machine whose speed drifts over a minute slow both alike, not one block of runs.
// Each run gets a fresh XDG_DATA_HOME; with --desk the app's cache there holds a signed-in
// session with the busy desk of the test fixtures or a generated desk of that many bills,
// so the app boots into the home screen. With --desk ENTRIES and --reference, each turn also
// times simdjson's parse of the dashboard's cached text (parse_ms) and reports
// reference_floor_ms: the reference's first swap plus that parse.
#include "monotonic_clock.h"

#include "cache/local_cache.h"
#include "fixtures/desk_fixtures.h"
#include "platform/application_identity.h"
#include "support/wait_for.h"
#include "support/x_typist.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <simdjson.h>

#include <dirent.h>
#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, not <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using tavero::bench::nowNs;

struct Swap {
    std::int64_t at;
    std::string hash;
};

// The shim's log: swaps, and the screens the program announced (at, name).
struct SwapLog {
    std::vector<Swap> swaps;
    std::vector<Swap> screens;
};

SwapLog readSwaps(const std::string &path) {
    SwapLog log;
    std::ifstream in(path);
    std::int64_t at;
    std::string kind, value;
    while (in >> at >> kind >> value)
        (kind == "screen" ? log.screens : log.swaps).push_back({at, value});
    return log;
}

// The index of the first swap after the named screen was announced; of the first swap when
// the program announced no screens at all; swaps.size() when that screen never showed.
std::size_t screenFirstSwap(const SwapLog &log, const std::string &screen) {
    if (log.screens.empty()) return 0;
    for (const Swap &mark : log.screens) {
        if (mark.hash != screen) continue;
        std::size_t i = 0;
        while (i < log.swaps.size() && log.swaps[i].at < mark.at)
            ++i;
        return i;
    }
    return log.swaps.size();
}

// CPU time of every thread still alive (nanoseconds, from schedstat), or of the whole
// process from /proc/<pid>/stat (clock ticks, includes ended threads): the larger one.
double cpuMs(pid_t pid) {
    double fromThreads = 0;
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    if (DIR *dir = opendir(tasks.c_str())) {
        while (const dirent *entry = readdir(dir)) {
            if (entry->d_name[0] == '.') continue;
            std::ifstream in(tasks + "/" + entry->d_name + "/schedstat");
            double ns = 0;
            if (in >> ns) fromThreads += ns / 1e6;
        }
        closedir(dir);
    }
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), {});
    double fromProcess = 0;
    if (const auto close = text.rfind(')'); close != std::string::npos) {
        std::istringstream fields(text.substr(close + 2));
        std::string field;
        std::vector<std::string> all;
        while (fields >> field)
            all.push_back(field);
        if (all.size() > 12) // utime and stime are fields 14 and 15 of the line
            fromProcess = (std::stod(all[11]) + std::stod(all[12])) * 1000.0 / double(sysconf(_SC_CLK_TCK));
    }
    return std::max(fromThreads, fromProcess);
}

double pssAnonMb(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string key;
    double kb = 0;
    while (in >> key) {
        if (key == "Pss_Anon:") {
            in >> kb;
            return kb / 1024.0;
        }
        std::string rest;
        std::getline(in, rest);
    }
    return -1;
}

void seedDesk(const QString &dataHome, const std::string &which) {
    using namespace tavero;
    // The app's own directory rule, under this run's data home.
    qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
    const QString directory = platform::applicationSupportDirectory();
    QDir().mkpath(directory);
    LocalCache::initDesktop();
    LocalCache cache(QDir(directory).filePath(QString::fromLatin1(LocalCache::fileName)));
    const Json desk = fixtures::desk("desk_busy.json");
    test::waitFor(cache.put(QStringLiteral("token"), Json("tok-bench")));
    test::waitFor(cache.put(QStringLiteral("user"), desk["me"]["user"]));
    test::waitFor(cache.put(QStringLiteral("venue"), desk["me"]["venue"]));
    test::waitFor(cache.put(QStringLiteral("dashboard"),
                            which == "busy" ? desk["dashboard"] : fixtures::generatedDashboard(std::stoul(which))));
    test::waitFor(cache.put(QStringLiteral("lastSyncedAt"), Json("2026-12-22T09:05:03.250")));
}

struct Options {
    std::string shim;
    double window = 2.3;
    double pssAfter = 2.0;
    std::string screen;
    int keys = 0; // digits to type; 0: none
    double keyIntervalMs = 20;
    double idle = 0; // seconds measured after the window, unfocused; 0: none
};

struct Run {
    std::map<std::string, double> figures;
    SwapLog log;
    std::int64_t started = 0;
    std::vector<double> gapsMs; // between the swaps up to the screen's first, in order
};

Run runOnce(const Options &options, const std::vector<char *> &command, const std::string &desk, int keys,
            tavero::test::XTypist &typist) {
    QTemporaryDir home;
    if (!desk.empty()) seedDesk(home.path(), desk);
    const std::string logPath = home.filePath(QStringLiteral("swaps.log")).toStdString();
    const std::string dataHome = home.path().toStdString();
    const bool giveFocus = options.idle <= 0;

    const std::int64_t started = nowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LD_PRELOAD", options.shim.c_str(), 1);
        setenv("TAVERO_SWAP_LOG", logPath.c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        execv(command[0], command.data());
        std::perror("exec");
        _exit(127);
    }
    const std::int64_t windowEnd = started + std::int64_t(options.window * 1e9);
    const std::int64_t idleEnd = windowEnd + std::int64_t(options.idle * 1e9);
    double cpu = -1, pss = -1, idleCpu = options.idle > 0 ? -1 : 0;
    std::int64_t pssAt = -1, mappedAt = -1;
    int typed = 0;
    while (cpu < 0 || pss < 0 || idleCpu < 0 || typed < keys) {
        const std::int64_t now = nowNs();
        if (mappedAt < 0) {
            if (const auto window = typist.mappedWindow()) {
                mappedAt = nowNs();
                if (giveFocus) typist.focus(*window);
            }
        }
        // Digits from the moment the window is mapped, at a steady pace.
        while (mappedAt >= 0 && typed < keys && now >= mappedAt + std::int64_t(typed * options.keyIntervalMs * 1e6))
            typist.typeDigit(++typed);
        if (pssAt < 0) {
            const auto log = readSwaps(logPath);
            if (!log.swaps.empty()) pssAt = log.swaps.front().at + std::int64_t(options.pssAfter * 1e9);
        }
        if (cpu < 0 && now >= windowEnd) cpu = cpuMs(pid);
        if (idleCpu < 0 && now >= idleEnd) idleCpu = cpuMs(pid) - cpu;
        if (pss < 0 && pssAt >= 0 && now >= pssAt) pss = pssAnonMb(pid);
        if (now > started + 20'000'000'000) break; // never drew
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended early\n");
            std::exit(1);
        }
        std::this_thread::sleep_for(1ms);
    }
    std::map<std::string, double> figures{{"cpu_ms", cpu}, {"pss_anon_mb", pss}};
    if (keys > 0) {
        // What the field holds: copied until the clipboard shows as many digits as were
        // typed, or for two seconds (the copy keys themselves may still be on their way).
        std::string text;
        const std::int64_t giveUp = nowNs() + 2'000'000'000;
        do {
            typist.copyAll();
            text = typist.clipboard(200);
        } while (std::count_if(text.begin(), text.end(), ::isdigit) < keys && nowNs() < giveUp);
        figures["keys_lost"] = keys - double(std::count_if(text.begin(), text.end(), ::isdigit));
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(10ms);
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }

    Run run{{}, readSwaps(logPath), started};
    const auto &swaps = run.log.swaps;
    if (options.idle > 0) {
        figures["idle_cpu_ms"] = idleCpu;
        figures["idle_swaps"] = double(std::count_if(
            swaps.begin(), swaps.end(), [&](const Swap &swap) { return swap.at > windowEnd && swap.at <= idleEnd; }));
    }
    if (swaps.empty()) {
        run.figures = figures;
        return run;
    }
    figures["first_swap_ms"] = double(swaps.front().at - started) / 1e6;
    if (const std::size_t first = screenFirstSwap(run.log, options.screen); first < swaps.size()) {
        figures["screen_first_ms"] = double(swaps[first].at - started) / 1e6;
        std::int64_t gap = 0;
        for (std::size_t i = 1; i <= first; ++i) {
            gap = std::max(gap, swaps[i].at - swaps[i - 1].at);
            run.gapsMs.push_back(double(swaps[i].at - swaps[i - 1].at) / 1e6);
        }
        figures["longest_gap_ms"] = double(gap) / 1e6;
    }
    constexpr std::int64_t quiet = 400'000'000;
    int inWindow = 0, distinct = 0;
    std::int64_t lastDistinct = swaps.front().at;
    bool complete = false;
    std::string previous;
    for (const Swap &swap : swaps) {
        if (swap.at > windowEnd) break;
        ++inWindow;
        if (swap.hash != previous) {
            ++distinct;
            if (!complete && swap.at - lastDistinct >= quiet) complete = true;
            if (!complete) lastDistinct = swap.at;
        }
        previous = swap.hash;
    }
    figures["last_distinct_ms"] = double(lastDistinct - started) / 1e6;
    figures["swaps"] = inWindow;
    figures["distinct"] = distinct;
    run.figures = figures;
    return run;
}

// The pictures a program showed from its screen's first frame on, over its untyped runs.
void addScreenPictures(const Run &run, const std::string &screen, std::set<std::string> &pictures) {
    for (std::size_t i = screenFirstSwap(run.log, screen); i < run.log.swaps.size(); ++i)
        pictures.insert(run.log.swaps[i].hash);
}

// The first picture of a typed run that no untyped run showed on that screen: a typed key.
double firstKeyMs(const Run &typed, const std::string &screen, const std::set<std::string> &untyped) {
    for (std::size_t i = screenFirstSwap(typed.log, screen); i < typed.log.swaps.size(); ++i)
        if (!untyped.count(typed.log.swaps[i].hash)) return double(typed.log.swaps[i].at - typed.started) / 1e6;
    return -1;
}

// simdjson's parse of the text the cache holds for a generated desk of `entries` bills.
double parseMs(const std::string &text) {
    const std::int64_t from = nowNs();
    simdjson::dom::parser parser;
    const simdjson::dom::element document = parser.parse(text);
    if (document.type() != simdjson::dom::element_type::OBJECT) std::exit(1);
    return double(nowNs() - from) / 1e6;
}

} // namespace

// A bad argument or a failed run ends the probe with the exception's message, which is all a
// benchmark helper needs.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Options options;
    int runs = 7;
    std::string desk;
    std::string reference;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            ++i;
            break;
        }
        if (i + 1 >= argc) break;
        if (arg == "--shim")
            options.shim = argv[++i];
        else if (arg == "--runs")
            runs = std::stoi(argv[++i]);
        else if (arg == "--window")
            options.window = std::stod(argv[++i]);
        else if (arg == "--pss-after")
            options.pssAfter = std::stod(argv[++i]);
        else if (arg == "--desk")
            desk = argv[++i];
        else if (arg == "--screen")
            options.screen = argv[++i];
        else if (arg == "--type")
            options.keys = std::stoi(argv[++i]);
        else if (arg == "--key-interval")
            options.keyIntervalMs = std::stod(argv[++i]);
        else if (arg == "--idle")
            options.idle = std::stod(argv[++i]);
        else if (arg == "--reference")
            reference = argv[++i];
    }
    if (options.shim.empty() || i >= argc) {
        std::fprintf(stderr, "usage: first_frame_probe --shim SO [--runs N] [--window S] [--pss-after S] "
                             "[--desk busy|ENTRIES] [--screen NAME] [--type N] [--key-interval MS] [--idle S] "
                             "[--reference PROGRAM] -- program [arguments]\n");
        return 2;
    }
    tavero::test::XTypist typist;
    if (!typist.ok()) {
        std::fprintf(stderr, "no X display\n");
        return 1;
    }
    std::vector<char *> command(argv + i, argv + argc);
    command.push_back(nullptr);
    std::vector<char *> referenceCommand{reference.data(), nullptr};
    std::string cachedText;
    if (!desk.empty() && desk != "busy") cachedText = tavero::fixtures::generatedDashboard(std::stoul(desk)).dump();

    std::map<std::string, std::vector<double>> all;
    std::set<std::string> untypedPictures, untypedReferencePictures;
    struct Typed {
        Run run;
        bool reference;
    };
    std::vector<Typed> typedRuns;
    const auto record = [&](const std::map<std::string, double> &figures, const std::string &prefix) {
        for (const auto &[name, value] : figures)
            all[prefix + name].push_back(value);
    };
    for (int run = 0; run < runs; ++run) {
        double referenceFirstSwap = -1;
        if (!reference.empty()) {
            const Run ran = runOnce(options, referenceCommand, {}, 0, typist);
            record(ran.figures, "reference_");
            addScreenPictures(ran, options.screen, untypedReferencePictures);
            if (ran.figures.count("first_swap_ms")) referenceFirstSwap = ran.figures.at("first_swap_ms");
        }
        const Run ran = runOnce(options, command, desk, 0, typist);
        record(ran.figures, "");
        addScreenPictures(ran, options.screen, untypedPictures);
        if (!cachedText.empty()) {
            const double parse = parseMs(cachedText);
            all["parse_ms"].push_back(parse);
            if (referenceFirstSwap >= 0) all["reference_floor_ms"].push_back(referenceFirstSwap + parse);
        }
        if (options.keys > 0) {
            for (const bool isReference : {true, false}) {
                if (isReference && reference.empty()) continue;
                Run typed = runOnce(options, isReference ? referenceCommand : command, isReference ? "" : desk,
                                    options.keys, typist);
                record({{"keys_lost", typed.figures["keys_lost"]}}, isReference ? "reference_" : "");
                typedRuns.push_back({std::move(typed), isReference});
            }
        }
        std::fprintf(stderr, "run %d:", run + 1);
        for (const auto &[name, value] : ran.figures)
            std::fprintf(stderr, " %s=%.1f", name.c_str(), value);
        if (!ran.gapsMs.empty()) {
            std::fprintf(stderr, " gaps_ms=");
            for (std::size_t gap = 0; gap < ran.gapsMs.size(); ++gap)
                std::fprintf(stderr, "%s%.1f", gap ? "," : "", ran.gapsMs[gap]);
        }
        std::fprintf(stderr, "\n");
    }
    for (const Typed &typed : typedRuns) {
        const double ms = firstKeyMs(typed.run, options.screen,
                                     typed.reference ? untypedReferencePictures : untypedPictures);
        if (ms >= 0) all[typed.reference ? "reference_first_key_ms" : "first_key_ms"].push_back(ms);
    }
    // One line per figure: name median minimum maximum
    for (auto &[name, values] : all) {
        std::sort(values.begin(), values.end());
        const std::size_t n = values.size();
        const double median = n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
        std::printf("%s %.2f %.2f %.2f\n", name.c_str(), median, values.front(), values.back());
    }
    return 0;
}
