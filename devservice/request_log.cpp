/*
 * Times each request and prints one line for it. markStart keeps the start in a per-thread
 * variable, which write reads and clears on the same thread; write and note both end in emit,
 * which stamps the line and serialises the output.
 */
#include "request_log.h"

#include <chrono>
#include <cstdio>
#include <ctime>
#include <mutex>
#include <optional>

namespace tavero::devservice::request_log {
namespace {

using Clock = std::chrono::steady_clock;

// The server handles a request from start to end on one thread.
thread_local std::optional<Clock::time_point> t_start;

std::mutex &outputMutex() {
    static std::mutex mutex;
    return mutex;
}

std::string timestamp() {
    const std::time_t now = std::time(nullptr);
    std::tm utc{};
    gmtime_r(&now, &utc);
    char text[32];
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return text;
}

void emit(const std::string &line) {
    const std::string full = timestamp() + " " + line + "\n";
    std::lock_guard lock(outputMutex());
    std::fputs(full.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace

void markStart() { t_start = Clock::now(); }

std::string describe(std::string_view method, std::string_view path, int status, long long milliseconds) {
    std::string line(method);
    line += ' ';
    // Without the cast, bytes from 0x80 up would be negative where char is signed and turn into
    // '?' too.
    for (const char c : path)
        line += (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) ? '?' : c;
    line += ' ' + std::to_string(status) + ' ' + std::to_string(milliseconds) + "ms";
    return line;
}

void write(const httplib::Request &req, const httplib::Response &res) {
    long long ms = 0;
    if (t_start) ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - *t_start).count();
    // Cleared so that a later request on this thread that was never marked logs 0 ms, not a stale
    // duration.
    t_start.reset();
    emit(describe(req.method, req.path, res.status, ms));
}

void note(const std::string &text) { emit(text); }

} // namespace tavero::devservice::request_log
