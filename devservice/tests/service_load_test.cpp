// A bounded load test on loopback: while clients type wrong passwords, other requests are not
// held up by the password checks. Fixed counts, one service, ends within seconds.

#include "service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <mutex>
#include <thread>
#include <vector>

namespace tavero::devservice::testing {
namespace {

using Clock = std::chrono::steady_clock;

double millisecondsSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double fraction) {
    std::sort(values.begin(), values.end());
    const auto rank = static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
    return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

TEST(ServiceLoad, MeKeepsItsP99WhileClientsTypeWrongPasswords) {
    ServiceProcess service("test");
    const Reply login = service.post("/api/native/login", {{"email", "demo@tavero.test"}, {"password", "tavero-demo"}});
    ASSERT_EQ(login.status, 200) << login.body;
    const std::string token = login.json.value("token", "");

    // 20 wrong passwords in all: what one client address is allowed.
    constexpr int kClients = 10;
    constexpr int kTriesEach = 2;
    std::mutex loginMutex;
    std::vector<double> loginTimes;
    std::atomic<int> running{kClients};
    std::vector<std::thread> clients;
    clients.reserve(kClients);
    for (int c = 0; c < kClients; ++c) {
        clients.emplace_back([&, c] {
            for (int t = 0; t < kTriesEach; ++t) {
                const auto start = Clock::now();
                const Reply reply = service.post("/api/native/login",
                                                 {{"email", "load" + std::to_string(c) + "@tavero.test"},
                                                  {"password", "wrong-" + std::to_string(t)}});
                const double ms = millisecondsSince(start);
                std::lock_guard lock(loginMutex);
                loginTimes.push_back(reply.status == 401 ? ms : -1.0);
            }
            --running;
        });
    }

    // Meanwhile one client asks for /me, one request after another.
    std::vector<double> meTimes;
    const auto began = Clock::now();
    while (running > 0 && meTimes.size() < 2000 && millisecondsSince(began) < 20000) {
        const auto start = Clock::now();
        const Reply me = service.get("/api/native/me", token);
        meTimes.push_back(millisecondsSince(start));
        ASSERT_EQ(me.status, 200) << me.body;
    }
    for (auto &client : clients)
        client.join();

    ASSERT_EQ(loginTimes.size(), static_cast<std::size_t>(kClients * kTriesEach));
    for (const double ms : loginTimes)
        ASSERT_GE(ms, 0.0) << "a wrong password was not answered with 401";
    ASSERT_GE(meTimes.size(), 20u) << "too few requests ran alongside the password checks";
    const double meP99 = percentile(meTimes, 0.99);
    const double loginMedian = percentile(loginTimes, 0.5);
    // With the checks behind the service's lock, /me waited for them and took about as long.
    EXPECT_LT(meP99, loginMedian / 2) << meTimes.size() << " requests of /me: p99 " << meP99
                                      << " ms; wrong passwords: median " << loginMedian << " ms";
    std::printf("/me: %zu requests, p50 %.1f ms, p99 %.1f ms; wrong passwords: median %.1f ms\n", meTimes.size(),
                percentile(meTimes, 0.5), meP99, loginMedian);
}

} // namespace
} // namespace tavero::devservice::testing
