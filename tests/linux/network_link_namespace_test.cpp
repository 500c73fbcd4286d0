#include "netns_session.h"

#include <gtest/gtest.h>

#include <QString>

#include <ostream>
#include <vector>

namespace tavero::linuxhost {
namespace {

// How long the monitor may take to follow a change the kernel has already made.
constexpr int followTimeoutMs = 2000;

// Each test gets an empty network namespace with the monitor running in it. Only private
// addresses are used, and nothing leaves the namespace.
class NetworkNamespaceTest : public ::testing::Test {
protected:
    void SetUp() override {
        const QString refusal = m_session.start();
        if (!refusal.isEmpty()) GTEST_SKIP() << "skipped: " << refusal.toStdString();
    }

    void TearDown() override { EXPECT_TRUE(m_session.finish()) << "the probe (and its monitor) did not stop cleanly"; }

    std::string ip(const QString &arguments) { return m_session.send(QStringLiteral("ip ") + arguments).toStdString(); }

    std::string awaitNames(const char *names) {
        return m_session.send(QStringLiteral("await %1 %2").arg(QLatin1String(names)).arg(followTimeoutMs))
            .toStdString();
    }

    std::string checkThroughPlugin(const char *method) {
        return m_session.send(QStringLiteral("check ") + QLatin1String(method)).toStdString();
    }

    // The plug-in's own monitor follows the kernel on its own thread: wait for it as for ours.
    std::string awaitThroughPlugin(const char *names) {
        return m_session.send(QStringLiteral("check check %1 %2").arg(QLatin1String(names)).arg(followTimeoutMs))
            .toStdString();
    }

    // veth0 (10.254.0.1/30) and its peer veth1, both up: a wired link in software.
    void addWiredLink() {
        ASSERT_EQ(ip(QStringLiteral("link add veth0 type veth peer name veth1")), "ok");
        ASSERT_EQ(ip(QStringLiteral("addr add 10.254.0.1/30 dev veth0")), "ok");
        ASSERT_EQ(ip(QStringLiteral("link set veth1 up")), "ok");
        ASSERT_EQ(ip(QStringLiteral("link set veth0 up")), "ok");
    }

    NetnsSession m_session;
};

TEST_F(NetworkNamespaceTest, FreshNamespaceAnswersNone) {
    EXPECT_EQ(awaitNames("none"), "names none");
    EXPECT_EQ(awaitThroughPlugin("none"), "names none");
}

TEST_F(NetworkNamespaceTest, AddressedVethAnswersEthernetThroughThePlugin) {
    ASSERT_NO_FATAL_FAILURE(addWiredLink());
    EXPECT_EQ(awaitNames("ethernet"), "names ethernet");
    EXPECT_EQ(awaitThroughPlugin("ethernet"), "names ethernet");
}

TEST_F(NetworkNamespaceTest, RefreshWithoutALinkMakesNoRequestAndShowsTheCachedDesk) {
    EXPECT_EQ(awaitNames("none"), "names none");
    EXPECT_EQ(m_session.send(QStringLiteral("refresh")).toStdString(), "status Offline · cached online 0 error 0");
}

TEST_F(NetworkNamespaceTest, LoopbackAndLinkLocalAddressesDoNotCount) {
    // Loopback never counts, even with a global address; a settled (nodad) fe80:: address
    // reaches no further than the cable.
    ASSERT_EQ(ip(QStringLiteral("link set lo up")), "ok");
    ASSERT_EQ(ip(QStringLiteral("addr add 10.254.9.1/32 dev lo")), "ok");
    ASSERT_NO_FATAL_FAILURE(addWiredLink());
    ASSERT_EQ(ip(QStringLiteral("addr add fe80::254:1/64 dev veth0 nodad")), "ok");
    ASSERT_EQ(awaitNames("ethernet"), "names ethernet");
    ASSERT_EQ(ip(QStringLiteral("addr del 10.254.0.1/30 dev veth0")), "ok");
    EXPECT_EQ(awaitNames("none"), "names none");
}

TEST_F(NetworkNamespaceTest, IPv6OnlyLinkCounts) {
    ASSERT_EQ(ip(QStringLiteral("link add veth0 type veth peer name veth1")), "ok");
    ASSERT_EQ(ip(QStringLiteral("addr add fd00:254::1/64 dev veth0 nodad")), "ok");
    ASSERT_EQ(ip(QStringLiteral("link set veth1 up")), "ok");
    ASSERT_EQ(ip(QStringLiteral("link set veth0 up")), "ok");
    EXPECT_EQ(awaitNames("ethernet"), "names ethernet");
}

TEST_F(NetworkNamespaceTest, EveryAddressIsForgottenWhenRemoved) {
    // IPv4 addresses that differ only by prefix or peer are separate; each removal must take away
    // exactly its own, so that after the flush nothing routable is left behind.
    ASSERT_NO_FATAL_FAILURE(addWiredLink());
    for (const char *address : {"10.254.0.1/32", "10.254.2.1 peer 10.254.2.2", "10.254.2.1 peer 10.254.2.3",
                                "fd00:254::1/64 nodad", "fd00:254::2/128 nodad"})
        ASSERT_EQ(ip(QStringLiteral("addr add %1 dev veth0").arg(QLatin1String(address))), "ok") << address;
    ASSERT_EQ(awaitNames("ethernet"), "names ethernet");
    ASSERT_EQ(ip(QStringLiteral("addr flush dev veth0")), "ok");
    EXPECT_EQ(awaitNames("none"), "names none");
}

TEST_F(NetworkNamespaceTest, BridgeCountsAsOtherAfterEthernet) {
    ASSERT_NO_FATAL_FAILURE(addWiredLink());
    if (ip(QStringLiteral("link add br0 type bridge")) != "ok")
        GTEST_SKIP() << "skipped: this kernel offers no bridge devices";
    ASSERT_EQ(ip(QStringLiteral("link set br0 up")), "ok");
    ASSERT_EQ(ip(QStringLiteral("link set veth1 master br0")), "ok");
    ASSERT_EQ(ip(QStringLiteral("addr add 10.254.1.1/24 dev br0")), "ok");
    EXPECT_EQ(awaitNames("ethernet,other"), "names ethernet,other");
}

TEST_F(NetworkNamespaceTest, AnswersNoImplementationForOtherMethods) {
    EXPECT_EQ(checkThroughPlugin("watch").rfind("error missing plugin:", 0), 0u);
}

// A change that takes the wired link away, and the one that brings it back (if any).
struct LinkChange {
    const char *label;
    const char *takeAway;
    const char *bringBack;
};

void PrintTo(const LinkChange &change, std::ostream *out) { *out << change.label; }

class LinkChangeTest : public NetworkNamespaceTest, public ::testing::WithParamInterface<LinkChange> {};

TEST_P(LinkChangeTest, MonitorFollowsTheChange) {
    ASSERT_NO_FATAL_FAILURE(addWiredLink());
    ASSERT_EQ(awaitNames("ethernet"), "names ethernet");

    ASSERT_EQ(ip(QString::fromLatin1(GetParam().takeAway)), "ok");
    EXPECT_EQ(awaitNames("none"), "names none");

    if (GetParam().bringBack != nullptr) {
        ASSERT_EQ(ip(QString::fromLatin1(GetParam().bringBack)), "ok");
        EXPECT_EQ(awaitNames("ethernet"), "names ethernet");
    }
}

INSTANTIATE_TEST_SUITE_P(
    Changes, LinkChangeTest,
    ::testing::Values(LinkChange{"address_removed", "addr del 10.254.0.1/30 dev veth0",
                                 "addr add 10.254.0.1/30 dev veth0"},
                      LinkChange{"link_set_down", "link set veth0 down", "link set veth0 up"},
                      LinkChange{"peer_down_drops_carrier", "link set veth1 down", "link set veth1 up"},
                      LinkChange{"link_deleted", "link del veth0", nullptr},
                      LinkChange{"renamed_while_down", "link set veth0 down", "link set veth0 name wired0 up"}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
} // namespace tavero::linuxhost
