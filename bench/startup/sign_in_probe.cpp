// Signs the real app in with the keyboard, several times, and times the wait a user has:
// from the Return that submits the e-mail and password to the first buffer swap that shows
// the home screen (the app announces its screens to the swap shim, swap_shim.cpp). Each run
// starts the app signed out, with a fresh XDG_DATA_HOME, under the shim; once the login
// screen is drawn the probe picks the Email tab (Shift+Tab, Space, Tab), types the address,
// Return, the password, and once the field shows it all, the Return that submits. Turn by
// turn with the app, it times the reference command from its start to its end.
//
//   sign_in_probe --shim libswap_shim.so --email E --password P [--runs 7] --app PROGRAM
//                 -- reference command [arguments]
// Prints, as median / minimum / maximum:
//   enter_to_home_ms  the Return to the home screen's first frame
//   home_frame_ms     of that, the home screen's first frame: from the sync that first holds
//                     the screen (when the app announces it) to its swap
//   reference_ms      the reference command, start to exit
#include "monotonic_clock.h"
#include "support/x_typist.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <signal.h> // NOLINT(modernize-deprecated-headers): kill() is POSIX, not <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

using tavero::bench::nowNs;

// The shim's log: one line per swap (at, size, hash) or announced screen (at, "screen", name).
struct LogLine {
    std::int64_t at;
    std::string kind, value;
};

std::vector<LogLine> readLog(const std::string &path) {
    std::vector<LogLine> lines;
    std::ifstream in(path);
    LogLine line;
    while (in >> line.at >> line.kind >> line.value)
        lines.push_back(line);
    return lines;
}

// When the screen was announced and when the first swap after that came; -1 while there is none.
struct ScreenShown {
    std::int64_t announced = -1, drawn = -1;
};

ScreenShown screenShown(const std::vector<LogLine> &log, const std::string &screen) {
    ScreenShown shown;
    for (const LogLine &line : log) {
        if (line.kind == "screen") {
            if (shown.announced < 0 && line.value == screen) shown.announced = line.at;
        } else if (shown.announced >= 0) {
            shown.drawn = line.at;
            return shown;
        }
    }
    return shown;
}

// When the last swap came; -1 when there is none.
std::int64_t lastSwapAt(const std::vector<LogLine> &log) {
    for (auto line = log.rbegin(); line != log.rend(); ++line)
        if (line->kind != "screen") return line->at;
    return -1;
}

[[noreturn]] void fail(const char *what) {
    std::fprintf(stderr, "sign_in_probe: %s\n", what);
    std::exit(1);
}

// Waits until `ready` holds, checking every millisecond; fails after 20 s or when the program ends.
template <typename Condition> void waitUntil(pid_t pid, const char *what, Condition ready) {
    const std::int64_t giveUp = nowNs() + 20'000'000'000;
    while (!ready()) {
        int status = 0;
        if (waitpid(pid, &status, WNOHANG) == pid) fail("the app ended early");
        if (nowNs() > giveUp) fail(what);
        std::this_thread::sleep_for(1ms);
    }
}

// Waits until the window showed a new picture after `since` and then none for 150 ms: what the
// keys so far changed is drawn (a text cursor blinks only every 530 ms).
void waitForSettledPicture(pid_t pid, const std::string &logPath, std::int64_t since) {
    waitUntil(pid, "the keys changed nothing on screen", [&] {
        const std::int64_t last = lastSwapAt(readLog(logPath));
        return last > since && nowNs() - last > 150'000'000;
    });
}

struct Options {
    std::string shim, email, password, app;
};

struct SignIn {
    double enterToHomeMs, homeFrameMs;
};

SignIn signInOnce(const Options &options, tavero::test::XTypist &typist) {
    QTemporaryDir home;
    const std::string logPath = home.filePath(QStringLiteral("swaps.log")).toStdString();
    const std::string dataHome = home.path().toStdString();
    const pid_t pid = fork();
    if (pid == 0) {
        setenv("LD_PRELOAD", options.shim.c_str(), 1);
        setenv("TAVERO_SWAP_LOG", logPath.c_str(), 1);
        setenv("XDG_DATA_HOME", dataHome.c_str(), 1);
        execl(options.app.c_str(), options.app.c_str(), static_cast<char *>(nullptr));
        std::perror("exec");
        _exit(127);
    }
    std::optional<tavero::test::XWindow> window;
    waitUntil(pid, "the window never mapped", [&] { return bool(window = typist.mappedWindow()); });
    typist.focus(*window);
    waitUntil(pid, "the login screen never showed",
              [&] { return screenShown(readLog(logPath), "loginScreen").drawn >= 0; });
    // From the number field to the Email tab, which Space selects; its page slides in.
    std::int64_t sent = nowNs();
    typist.press("Tab", true);
    typist.press("space");
    waitForSettledPicture(pid, logPath, sent);
    typist.press("Tab");
    typist.typeText(options.email);
    typist.press("Return");
    typist.typeText(options.password);
    sent = nowNs();
    waitForSettledPicture(pid, logPath, sent);

    const std::int64_t enter = nowNs();
    typist.press("Return");
    ScreenShown homeScreen;
    waitUntil(pid, "the home screen never showed", [&] {
        homeScreen = screenShown(readLog(logPath), "homeScreen");
        return homeScreen.drawn >= 0;
    });
    kill(pid, SIGTERM);
    int status = 0;
    for (int i = 0; i < 200 && waitpid(pid, &status, WNOHANG) != pid; ++i)
        std::this_thread::sleep_for(10ms);
    if (kill(pid, 0) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, &status, 0);
    }
    return {double(homeScreen.drawn - enter) / 1e6, double(homeScreen.drawn - homeScreen.announced) / 1e6};
}

double referenceOnce(const std::vector<char *> &command) {
    const std::int64_t started = nowNs();
    const pid_t pid = fork();
    if (pid == 0) {
        execvp(command[0], command.data());
        std::perror("exec");
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    const std::int64_t ended = nowNs();
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) fail("the reference command failed");
    return double(ended - started) / 1e6;
}

} // namespace

// A bad argument or a failed run ends the probe with a message, which is all a benchmark
// helper needs.
// NOLINTNEXTLINE(bugprone-exception-escape)
int main(int argc, char **argv) {
    QCoreApplication app(argc, argv);
    Options options;
    int runs = 7;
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
        else if (arg == "--email")
            options.email = argv[++i];
        else if (arg == "--password")
            options.password = argv[++i];
        else if (arg == "--app")
            options.app = argv[++i];
    }
    if (options.shim.empty() || options.app.empty() || options.email.empty() || i >= argc) {
        std::fprintf(stderr, "usage: sign_in_probe --shim SO --email E --password P [--runs N] --app PROGRAM "
                             "-- reference command [arguments]\n");
        return 2;
    }
    tavero::test::XTypist typist;
    if (!typist.ok()) fail("no X display");
    std::vector<char *> reference(argv + i, argv + argc);
    reference.push_back(nullptr);

    std::map<std::string, std::vector<double>> all;
    for (int run = 0; run < runs; ++run) {
        const double referenceMs = referenceOnce(reference);
        const SignIn ours = signInOnce(options, typist);
        all["reference_ms"].push_back(referenceMs);
        all["enter_to_home_ms"].push_back(ours.enterToHomeMs);
        all["home_frame_ms"].push_back(ours.homeFrameMs);
        std::fprintf(stderr, "run %d: enter_to_home_ms=%.1f home_frame_ms=%.1f reference_ms=%.1f\n", run + 1,
                     ours.enterToHomeMs, ours.homeFrameMs, referenceMs);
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
