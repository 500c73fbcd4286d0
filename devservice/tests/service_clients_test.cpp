// Slow and greedy clients, tried on the real program: a connection has a deadline for its
// request, a client address a share of the connections, and the parts of a request's head and
// framing a bound on their size while they arrive.

#include "raw_connection.h"
#include "service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace tavero::devservice::testing {
namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

constexpr int kWorkers = 32;   // the service's worker threads
constexpr int kPerClient = 16; // connections one client address may have open
constexpr milliseconds kShortDeadline{300};
// Far below what the slow clients would hold without the deadline (they drip for 8 s), with
// room for a loaded machine.
constexpr double kPromptSeconds = 2.5;

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

std::string signIn(const ServiceProcess &service) {
    const Reply login = service.post("/api/native/login", {{"email", "demo@tavero.test"}, {"password", "tavero-demo"}});
    EXPECT_EQ(login.status, 200) << login.body;
    return login.json.value("token", "");
}

enum class Slowness { IdleTcp, DripsHead, DripsBody };

struct SlowCase {
    const char *what;
    Slowness slowness;
};

std::ostream &operator<<(std::ostream &out, const SlowCase &c) { return out << c.what; }

class SlowClients : public ::testing::TestWithParam<SlowCase> {
protected:
    ServiceProcess service{"test", {}, {"--request-deadline-ms", std::to_string(kShortDeadline.count())}};
};

// As many slow connections as the service has workers, each from an address of its own (so no
// per-address share stops them): the deadline frees the workers, a real request gets its
// answer soon after, and every slow connection is closed.
TEST_P(SlowClients, HoldNoWorkerPastTheDeadline) {
    const std::string token = signIn(service);
    const Slowness slowness = GetParam().slowness;
    std::vector<std::unique_ptr<RawConnection>> slow;
    for (int i = 0; i < kWorkers; ++i) {
        auto connection = std::make_unique<RawConnection>(service.port(), "127.0.1." + std::to_string(i + 1));
        if (slowness != Slowness::IdleTcp) {
            ASSERT_TRUE(connection->startTls());
            ASSERT_TRUE(connection->send(slowness == Slowness::DripsHead
                                             ? "GET /api/native/me HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Drip: "
                                             : "POST /api/native/login HTTP/1.1\r\nHost: 127.0.0.1\r\nContent-Type: "
                                               "application/json\r\nContent-Length: 1000\r\n\r\n{"));
        }
        slow.push_back(std::move(connection));
    }
    const auto opened = Clock::now();

    // One byte from each slow client every 100 ms, for up to 8 s, until the service has closed
    // them all.
    std::atomic<int> closed{0};
    std::atomic<double> lastCloseSeconds{0};
    std::thread dripper([&] {
        std::vector<bool> done(slow.size(), false);
        while (closed < kWorkers && secondsSince(opened) < 8) {
            for (std::size_t i = 0; i < slow.size(); ++i) {
                if (done[i]) continue;
                if (slow[i]->closedWithin(milliseconds(0)) || (slowness != Slowness::IdleTcp && !slow[i]->send("a"))) {
                    done[i] = true;
                    lastCloseSeconds = secondsSince(opened);
                    ++closed;
                }
            }
            std::this_thread::sleep_for(milliseconds(100)); // the slow clients' own pace
        }
    });

    const auto asked = Clock::now();
    const Reply me = service.get("/api/native/me", token);
    const double meSeconds = secondsSince(asked);
    dripper.join();

    EXPECT_EQ(me.status, 200) << me.body;
    EXPECT_LT(meSeconds, kPromptSeconds) << "a real request waited behind the slow ones";
    EXPECT_EQ(closed, kWorkers);
    EXPECT_LT(lastCloseSeconds, kPromptSeconds) << "slow connections were held too long";
}

INSTANTIATE_TEST_SUITE_P(Table, SlowClients,
                         ::testing::Values(SlowCase{"idle TCP", Slowness::IdleTcp},
                                           SlowCase{"dripping head", Slowness::DripsHead},
                                           SlowCase{"dripping body", Slowness::DripsBody}),
                         [](const auto &info) {
                             std::string name = info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// 100 connections that never start TLS, from the address a real client then uses too: past
// the address's share they are closed at once, and the real request takes the place of the
// oldest idle one, so it is answered at once, long before any deadline.
TEST(GreedyClient, GetsItsShareOfConnectionsAndNoMore) {
    ServiceProcess service("test");
    const std::string token = signIn(service);
    std::vector<std::unique_ptr<RawConnection>> idle;
    idle.reserve(100);
    for (int i = 0; i < 100; ++i)
        idle.push_back(std::make_unique<RawConnection>(service.port(), "127.0.0.1"));

    const auto asked = Clock::now();
    const Reply me = service.get("/api/native/me", token);
    EXPECT_EQ(me.status, 200) << me.body;
    EXPECT_LT(secondsSince(asked), kPromptSeconds);

    int closed = 0;
    const auto waitedFrom = Clock::now();
    while (closed < 100 - kPerClient && secondsSince(waitedFrom) < 10) {
        closed = static_cast<int>(std::count_if(idle.begin(), idle.end(), [](const auto &connection) {
            return connection->closedWithin(milliseconds(0));
        }));
        std::this_thread::sleep_for(milliseconds(20));
    }
    // All but the share, and one more if the real request took its place while it was open.
    EXPECT_GE(closed, 100 - kPerClient);
    EXPECT_LE(closed, 100 - kPerClient + 1);
}

struct HugeCase {
    const char *what;
    const char *start;  // sent first
    char fill;          // then this, over and over
    std::size_t total;  // up to this many bytes in all
    const char *status; // the status line's start when a reply arrives
};

std::ostream &operator<<(std::ostream &out, const HugeCase &c) { return out << c.what; }

class HugeHead : public ::testing::TestWithParam<HugeCase> {
protected:
    ServiceProcess service{"test"};
};

// The service stops each of these soon after its bound: the client cannot send it all, the
// service answers the status (or closes), and its peak memory hardly moves.
TEST_P(HugeHead, IsRefusedWhileItArrives) {
    const HugeCase &c = GetParam();
    signIn(service);
    const long before = service.peakMemoryKiB();
    ASSERT_GT(before, 0);

    RawConnection connection(service.port(), "127.0.0.1");
    ASSERT_TRUE(connection.startTls());
    const std::string block(std::size_t{64} * 1024, c.fill);
    std::size_t sent = std::string_view(c.start).size();
    bool open = connection.send(c.start);
    while (open && sent < c.total) {
        open = connection.send(block);
        sent += block.size();
    }
    EXPECT_TRUE(connection.closedWithin(milliseconds(5000)));
    EXPECT_LT(sent, c.total) << "the service read it all";
    if (!connection.received().empty()) {
        EXPECT_EQ(connection.received().rfind(c.status, 0), 0) << connection.received().substr(0, 200);
    }

    const long after = service.peakMemoryKiB();
    EXPECT_LT(after - before, 16 * 1024) << "peak memory grew from " << before << " KiB to " << after << " KiB";
    EXPECT_EQ(service.get("/api/native/me").status, 401); // still answering
}

constexpr std::size_t kMiB = std::size_t{1024} * 1024;
constexpr std::size_t kKiB64 = std::size_t{64} * 1024;

INSTANTIATE_TEST_SUITE_P(Table, HugeHead,
                         ::testing::Values(HugeCase{"request line", "GET /", 'a', 256 * kMiB, "HTTP/1.1 414"},
                                           HugeCase{"header line", "GET /api/native/me HTTP/1.1\r\nX-Big: ", 'a',
                                                    256 * kMiB, "HTTP/1.1 400"},
                                           HugeCase{"many header lines", "GET /api/native/me HTTP/1.1\r\n", '\n',
                                                    256 * kMiB, "HTTP/1.1 400"},
                                           HugeCase{
                                               "chunk-size line",
                                               "POST /api/native/login HTTP/1.1\r\nContent-Type: application/json\r\n"
                                               "Transfer-Encoding: chunked\r\n\r\n",
                                               '1', std::size_t{200} * 1000 * 1000, "HTTP/1.1 400"}),
                         [](const auto &info) {
                             std::string name = info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             std::replace(name.begin(), name.end(), '-', '_');
                             return name;
                         });

struct OversizeCase {
    const char *what;
    std::string request;
    int status;
    const char *error;
};

std::ostream &operator<<(std::ostream &out, const OversizeCase &c) { return out << c.what; }

class OversizeHead : public ::testing::TestWithParam<OversizeCase> {
protected:
    ServiceProcess service{"test"};
};

// A request a little past a bound, sent whole: the client reads the refusal in the service's
// own words.
TEST_P(OversizeHead, IsAnsweredInTheServicesWords) {
    const OversizeCase &c = GetParam();
    RawConnection connection(service.port(), "127.0.0.1");
    ASSERT_TRUE(connection.startTls());
    ASSERT_TRUE(connection.send(c.request));
    ASSERT_TRUE(connection.closedWithin(milliseconds(5000)));
    const std::string &reply = connection.received();
    EXPECT_EQ(reply.rfind("HTTP/1.1 " + std::to_string(c.status), 0), 0) << reply.substr(0, 200);
    EXPECT_NE(reply.find(std::string(R"({"error":")") + c.error + "\"}"), std::string::npos) << reply.substr(0, 400);
}

std::string headWith(const std::string &lines) { return "GET /api/native/me HTTP/1.1\r\n" + lines + "\r\n"; }

INSTANTIATE_TEST_SUITE_P(
    Table, OversizeHead,
    ::testing::Values(OversizeCase{"request line of 64 KiB", "GET /" + std::string(kKiB64, 'a') + " HTTP/1.1\r\n\r\n",
                                   414, "The address is too long."},
                      OversizeCase{"header line of 64 KiB", headWith("X-Big: " + std::string(kKiB64, 'a') + "\r\n"),
                                   400, "The request could not be read."},
                      OversizeCase{"head of 100 KiB in short lines", headWith([] {
                                       std::string lines;
                                       for (int i = 0; i < 10000; ++i)
                                           lines += "X-" + std::to_string(i) + ": a\r\n";
                                       return lines;
                                   }()),
                                   400, "The request could not be read."}),
    [](const auto &info) {
        std::string name = info.param.what;
        std::replace(name.begin(), name.end(), ' ', '_');
        return name;
    });

} // namespace
} // namespace tavero::devservice::testing
