// The service's limits, tried on the real program over HTTPS: request bodies are bounded while
// they arrive whatever the transfer, wrong passwords are slow alike for every address and are
// limited in number.

#include "service_process.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <latch>
#include <string>
#include <thread>
#include <vector>

namespace tavero::devservice::testing {
namespace {

constexpr const char *kDemoEmail = "demo@tavero.test";
constexpr const char *kDemoPassword = "tavero-demo";
constexpr std::size_t kLimit = std::size_t{64} * 1024;

Json loginBody(const std::string &email, const std::string &password) {
    return {{"email", email}, {"password", password}};
}

// A login document padded with spaces to `size` bytes.
std::string paddedLogin(std::size_t size) {
    std::string body = loginBody(kDemoEmail, kDemoPassword).dump();
    body.append(size - body.size(), ' ');
    return body;
}

Reply toReply(const httplib::Result &result) {
    Reply reply;
    if (!result) return reply;
    reply.ok = true;
    reply.status = result->status;
    reply.body = result->body;
    reply.json = Json::parse(result->body, nullptr, false);
    return reply;
}

// Sends `body` in chunks of 16 KiB (Transfer-Encoding: chunked, no length announced).
Reply postChunked(const ServiceProcess &service, const std::string &path, std::size_t total, char fill = ' ') {
    const std::string chunk(std::size_t{16} * 1024, fill);
    auto client = service.client();
    return toReply(client->Post(
        path.c_str(),
        [&](std::size_t offset, httplib::DataSink &sink) {
            if (offset >= total) {
                sink.done();
                return true;
            }
            return sink.write(chunk.data(), std::min(chunk.size(), total - offset));
        },
        "application/json"));
}

class Limits : public ::testing::Test {
protected:
    ServiceProcess service{"test"};
};

struct BodyCase {
    const char *what;
    std::size_t size;
    bool chunked;
    bool gzip;
    int status;
};

std::ostream &operator<<(std::ostream &out, const BodyCase &c) { return out << c.what; }

class BodyLimit : public Limits, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(BodyLimit, HoldsForEveryTransfer) {
    const BodyCase &c = GetParam();
    Reply reply;
    if (c.chunked) {
        reply = postChunked(service, "/api/native/signup", c.size);
    } else {
        auto client = service.client();
        client->set_compress(c.gzip); // the body goes out gzip-compressed, decoded by the service
        reply = toReply(client->Post("/api/native/login", paddedLogin(c.size), "application/json"));
    }
    ASSERT_TRUE(reply.ok) << "no reply";
    EXPECT_EQ(reply.status, c.status) << reply.body;
    if (c.status == 413) {
        EXPECT_EQ(reply.json.value("error", ""), "The request is too large.");
    }
}

INSTANTIATE_TEST_SUITE_P(Table, BodyLimit,
                         ::testing::Values(BodyCase{"length at the limit", kLimit, false, false, 200},
                                           BodyCase{"length over the limit", kLimit + 1, false, false, 413},
                                           BodyCase{"gzip at the limit", kLimit, false, true, 200},
                                           BodyCase{"gzip expanding past the limit", std::size_t{200} * 1024, false,
                                                    true, 413},
                                           BodyCase{"chunks past the limit", std::size_t{80} * 1024, true, false, 413}),
                         [](const auto &info) {
                             std::string name = info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

// Huge bodies: the service stops reading soon after the limit and its memory stays flat.
TEST_F(Limits, AHugeBodyIsNeverReadWhole) {
    ASSERT_EQ(service.post("/api/native/login", loginBody(kDemoEmail, kDemoPassword)).status, 200);
    const long before = service.peakMemoryKiB();
    ASSERT_GT(before, 0);

    const std::size_t huge = std::size_t{256} * 1024 * 1024;
    postChunked(service, "/api/native/login", huge);
    postChunked(service, "/no/such/address", huge);
    {
        // 60 MB of zeros compress to about 60 KB.
        auto client = service.client();
        client->set_compress(true);
        client->Post("/api/native/login", std::string(std::size_t{60} * 1000 * 1000, '\0'), "application/json");
    }
    const long after = service.peakMemoryKiB();
    EXPECT_LT(after - before, 32 * 1024) << "peak memory grew from " << before << " KiB to " << after << " KiB";
    EXPECT_EQ(service.get("/api/native/me").status, 401); // still answering
}

TEST_F(Limits, AnEncodingItDoesNotReadIs415) {
    auto client = service.client();
    for (const char *encoding : {"compress", "GZIP", "gzip, br", "x-unknown"}) {
        const Reply reply = toReply(client->Post("/api/native/login", {{"Content-Encoding", encoding}},
                                                 loginBody(kDemoEmail, kDemoPassword).dump(), "application/json"));
        EXPECT_EQ(reply.status, 415) << encoding;
        EXPECT_EQ(reply.json.value("error", ""), "The request is in an encoding this service does not read.")
            << encoding;
    }
    const Reply identity = toReply(client->Post("/api/native/login", {{"Content-Encoding", "identity"}},
                                                loginBody(kDemoEmail, kDemoPassword).dump(), "application/json"));
    EXPECT_EQ(identity.status, 200) << identity.body;
}

TEST_F(Limits, ATooLongAddressIs414WithItsOwnText) {
    const Reply reply = service.get("/api/native/me?" + std::string(9000, 'a'));
    EXPECT_EQ(reply.status, 414);
    EXPECT_EQ(reply.json.value("error", ""), "The address is too long.");
}

// The time of one wrong login for `email`, the `attempt`th.
double wrongLoginMs(const ServiceProcess &service, const std::string &email, int attempt) {
    const auto start = std::chrono::steady_clock::now();
    const Reply reply = service.post("/api/native/login",
                                     loginBody(email, "not-the-password-" + std::to_string(attempt)));
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(reply.status, 401) << reply.body;
    EXPECT_EQ(reply.json.value("error", ""), "Wrong e-mail or password.");
    return ms;
}

TEST_F(Limits, AWrongPasswordTakesAsLongForAnUnknownAddress) {
    // Turn by turn, and the fastest of each: a busy machine only ever adds time, and it adds
    // it to both alike (timed one after the other, three of each, a load spike made the known
    // address's median half the unknown one's). Four tries stay under the account's limit.
    double known = 1e9;
    double unknown = 1e9;
    for (int attempt = 0; attempt < 4; ++attempt) {
        known = std::min(known, wrongLoginMs(service, kDemoEmail, attempt));
        unknown = std::min(unknown, wrongLoginMs(service, "nobody@tavero.test", attempt));
    }
    // A real check against a hash takes tens of milliseconds; skipping it takes a few.
    EXPECT_GT(unknown, known / 2) << "known " << known << " ms, unknown " << unknown << " ms";
    EXPECT_GT(known, unknown / 2) << "known " << known << " ms, unknown " << unknown << " ms";
}

TEST_F(Limits, PasswordTriesAreLimitedPerAccountAndPerAddress) {
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(service.post("/api/native/login", loginBody(kDemoEmail, "wrong-" + std::to_string(i))).status, 401);
    // Locked for a while, even with the right password and another spelling of the address.
    const Reply locked = service.post("/api/native/login", loginBody("Demo@Tavero.test", kDemoPassword));
    EXPECT_EQ(locked.status, 429);
    EXPECT_EQ(locked.json.value("error", ""), "Too many wrong passwords. Wait a few minutes and try again.");

    // Other accounts have their own count, until the address as a whole has used up its tries.
    for (int i = 0; i < 15; ++i) {
        const std::string email = "guess" + std::to_string(i) + "@tavero.test";
        EXPECT_EQ(service.post("/api/native/login", loginBody(email, "wrong-password")).status, 401) << email;
    }
    EXPECT_EQ(service.post("/api/native/login", loginBody("fresh@tavero.test", "wrong-password")).status, 429);

    ASSERT_EQ(service.post("/__test/reset", Json::object()).status, 200);
    EXPECT_EQ(service.post("/api/native/login", loginBody(kDemoEmail, kDemoPassword)).status, 200);
}

struct BurstCase {
    const char *what;
    int requests;
    bool oneAccount; // every try for the demo account, or each for an address of its own
    int limit;
};

std::ostream &operator<<(std::ostream &out, const BurstCase &c) { return out << c.what; }

class PasswordBurst : public Limits, public ::testing::WithParamInterface<BurstCase> {};

// Wrong passwords sent all at once: each is either checked (401) or refused before its check
// (429), and no more are checked than the limit, however many arrive while the first hashes run.
TEST_P(PasswordBurst, ChecksAtMostTheLimit) {
    const BurstCase &c = GetParam();
    constexpr int kParallel = 12; // within what the service takes from one client address at once
    std::atomic<int> next{0};
    std::atomic<int> checked{0};
    std::atomic<int> refused{0};
    std::latch start(kParallel);
    std::vector<std::thread> clients;
    clients.reserve(kParallel);
    for (int t = 0; t < kParallel; ++t) {
        clients.emplace_back([&] {
            start.arrive_and_wait();
            for (int i = next++; i < c.requests; i = next++) {
                const std::string email = c.oneAccount ? kDemoEmail : "burst" + std::to_string(i) + "@tavero.test";
                const Reply reply = service.post("/api/native/login", loginBody(email, "wrong-" + std::to_string(i)));
                if (reply.status == 401) ++checked;
                if (reply.status == 429) ++refused;
            }
        });
    }
    for (std::thread &client : clients)
        client.join();
    EXPECT_EQ(checked, c.limit);
    EXPECT_EQ(checked + refused, c.requests);
}

INSTANTIATE_TEST_SUITE_P(Table, PasswordBurst,
                         ::testing::Values(BurstCase{"one account", 40, true, 5},
                                           BurstCase{"one address", 60, false, 20}),
                         [](const auto &info) {
                             std::string name = info.param.what;
                             std::replace(name.begin(), name.end(), ' ', '_');
                             return name;
                         });

TEST_F(Limits, ARightPasswordGivesItsTryBack) {
    // 19 wrong ones from this address, then a right one: it does not use up the last try.
    for (int i = 0; i < 19; ++i) {
        const std::string email = "guess" + std::to_string(i) + "@tavero.test";
        ASSERT_EQ(service.post("/api/native/login", loginBody(email, "wrong-password")).status, 401) << email;
    }
    EXPECT_EQ(service.post("/api/native/login", loginBody(kDemoEmail, kDemoPassword)).status, 200);
    EXPECT_EQ(service.post("/api/native/login", loginBody("last@tavero.test", "wrong-password")).status, 401);
    EXPECT_EQ(service.post("/api/native/login", loginBody(kDemoEmail, kDemoPassword)).status, 429);
}

} // namespace
} // namespace tavero::devservice::testing
