// Starts a windowed program several times under the swap shim (swap_shim.cpp) and reports,
// per run and as median / minimum / maximum:
//   first_swap_ms     process start (just before fork) to the first buffer swap
//   last_distinct_ms  process start to the last swap that showed a new picture before the
//                     picture first stayed unchanged for 400 ms: the screen is complete then
//                     (a focused field's cursor, blinking every 530 ms, is no longer drawing it)
//   swaps, distinct   buffer swaps and new pictures within the window
//   cpu_ms            CPU time of all the program's threads in the first --window seconds
//   pss_anon_mb       anonymous proportional set size --pss-after seconds after the first swap
//
//   first_frame_probe --shim libswap_shim.so [--runs 7] [--window 2.3] [--pss-after 2.0]
//                     [--desk busy|ENTRIES] [--reference PROGRAM] -- program [arguments]
// With --reference, each run of the program follows a run of PROGRAM (no arguments, no desk),
// and PROGRAM's figures are reported too, as reference_<figure>. Taking the two turn by turn
// lets a machine whose speed drifts over a minute slow both alike, not one block of runs.
// Each run gets a fresh XDG_DATA_HOME; with --desk the app's cache there holds a signed-in
// session with the busy desk of the test fixtures or a generated desk of that many bills,
// so the app boots into the home screen.
#include "cache/local_cache.h"
#include "fixtures/desk_fixtures.h"
#include "platform/application_identity.h"
#include "support/wait_for.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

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
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

struct Swap {
    std::int64_t at;
    std::string hash;
};

std::vector<Swap> readSwaps(const std::string &path) {
    std::vector<Swap> swaps;
    std::ifstream in(path);
    std::int64_t at;
    std::string size, hash;
    while (in >> at >> size >> hash)
        swaps.push_back({at, hash});
    return swaps;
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

std::map<std::string, double> runOnce(const std::string &shim, const std::vector<char *> &command, double window,
                                      double pssAfter, const std::string &desk) {
    QTemporaryDir home;
    if (!desk.empty()) seedDesk(home.path(), desk);
    const std::string log = home.filePath(QStringLiteral("swaps.log")).toStdString();
    const std::string dataHome = home.path().toStdString();

    const std::int64_t started = nowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LD_PRELOAD", shim.c_str(), 1);
        setenv("TAVERO_SWAP_LOG", log.c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        execv(command[0], command.data());
        std::perror("exec");
        _exit(127);
    }
    const std::int64_t windowEnd = started + std::int64_t(window * 1e9);
    double cpu = -1, pss = -1;
    std::int64_t pssAt = -1;
    while (cpu < 0 || pss < 0) {
        const std::int64_t now = nowNs();
        if (pssAt < 0) {
            const auto swaps = readSwaps(log);
            if (!swaps.empty()) pssAt = swaps.front().at + std::int64_t(pssAfter * 1e9);
        }
        if (cpu < 0 && now >= windowEnd) cpu = cpuMs(pid);
        if (pss < 0 && pssAt >= 0 && now >= pssAt) pss = pssAnonMb(pid);
        if (now > started + 20'000'000'000) break; // never drew
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) {
            std::fprintf(stderr, "the program ended early\n");
            std::exit(1);
        }
        std::this_thread::sleep_for(1ms);
    }
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(10ms);
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }

    const auto swaps = readSwaps(log);
    std::map<std::string, double> figures{{"cpu_ms", cpu}, {"pss_anon_mb", pss}};
    if (swaps.empty()) return figures;
    figures["first_swap_ms"] = double(swaps.front().at - started) / 1e6;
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
    return figures;
}

} // namespace

// A bad argument or a failed run ends the probe with the exception's message, which is all a
// benchmark helper needs.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    std::string shim;
    int runs = 7;
    double window = 2.3, pssAfter = 2.0;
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
            shim = argv[++i];
        else if (arg == "--runs")
            runs = std::stoi(argv[++i]);
        else if (arg == "--window")
            window = std::stod(argv[++i]);
        else if (arg == "--pss-after")
            pssAfter = std::stod(argv[++i]);
        else if (arg == "--desk")
            desk = argv[++i];
        else if (arg == "--reference")
            reference = argv[++i];
    }
    if (shim.empty() || i >= argc) {
        std::fprintf(stderr, "usage: first_frame_probe --shim SO [--runs N] [--window S] [--pss-after S] "
                             "[--desk busy|ENTRIES] [--reference PROGRAM] -- program [arguments]\n");
        return 2;
    }
    std::vector<char *> command(argv + i, argv + argc);
    command.push_back(nullptr);

    std::vector<char *> referenceCommand{reference.data(), nullptr};

    std::map<std::string, std::vector<double>> all;
    for (int run = 0; run < runs; ++run) {
        if (!reference.empty()) {
            for (const auto &[name, value] : runOnce(shim, referenceCommand, window, pssAfter, {}))
                all["reference_" + name].push_back(value);
        }
        const auto figures = runOnce(shim, command, window, pssAfter, desk);
        std::fprintf(stderr, "run %d:", run + 1);
        for (const auto &[name, value] : figures) {
            std::fprintf(stderr, " %s=%.1f", name.c_str(), value);
            all[name].push_back(value);
        }
        std::fprintf(stderr, "\n");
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
