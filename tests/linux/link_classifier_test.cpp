/*
 * Feeds hand-built interface facts to the classifier and compares its answers with tables, so no
 * real interface or netlink socket is needed. The small builders start from a link that is up,
 * running and addressed, and the cases change just the facts they are about. The tables go from
 * judging one link's kind, through its usability and the scope and state of a single address, to
 * the list of names given for several links together, where kind and usability both count.
 */
#include "network_link_classifier.h"

#include <gtest/gtest.h>

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <ostream>

namespace tavero::linuxhost {
namespace {

// A live broadcast interface: IFF_UP is the administrator's switch, IFF_RUNNING says that the link
// is operational. Cases for a dead link leave out one or both.
constexpr unsigned int upAndRunning = IFF_UP | IFF_RUNNING | IFF_BROADCAST | IFF_MULTICAST;

// Empty driverKind and deviceType stand for an interface that reports neither, so
// link(ARPHRD_ETHER) alone describes a plain wired card.
LinkFacts link(unsigned short hardwareType, std::string driverKind = {}, std::string deviceType = {},
               bool wireless = false) {
    LinkFacts facts;
    facts.name = "if0";
    facts.hardwareType = hardwareType;
    facts.flags = upAndRunning;
    facts.driverKind = std::move(driverKind);
    facts.deviceType = std::move(deviceType);
    facts.wireless = wireless;
    facts.hasRoutableAddress = true;
    return facts;
}

// Replaces the whole flag set instead of adding to it, so a caller that wants the usual flags
// passes upAndRunning again. The facts come in by value, which leaves shared constants such as
// wired unchanged.
LinkFacts withFlags(LinkFacts facts, unsigned int flags) {
    facts.flags = flags;
    return facts;
}

LinkFacts withoutAddress(LinkFacts facts) {
    facts.hasRoutableAddress = false;
    return facts;
}

struct KindCase {
    const char *label;
    LinkFacts facts;
    LinkKind expected;
};

// GoogleTest finds this by argument-dependent lookup and prints the label on a failure instead of
// the struct's raw bytes. The label also becomes part of the test's name, so it must be unique
// within its table and hold only letters, digits and underscores.
void PrintTo(const KindCase &kindCase, std::ostream *out) { *out << kindCase.label; }

class LinkKindTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(LinkKindTest, ClassifiesTheInterface) { EXPECT_EQ(classifyLink(GetParam().facts), GetParam().expected); }

// Many rows share a hardware type and differ in their result, which pins down that the type alone
// does not decide. With ARPHRD_ETHER, a bare link is Ethernet, device type "wlan" makes it Wifi,
// "wwan" makes it Mobile, driver kind "tun" makes it Other, and IFF_LOOPBACK makes it Ignored.
// ARPHRD_NONE likewise gives Mobile or Other, depending on the driver kind or device type.
INSTANTIATE_TEST_SUITE_P(
    Interfaces, LinkKindTest,
    ::testing::Values(
        KindCase{"loopback", withFlags(link(ARPHRD_LOOPBACK), upAndRunning | IFF_LOOPBACK), LinkKind::Ignored},
        KindCase{"loopback_flag_only", withFlags(link(ARPHRD_ETHER), upAndRunning | IFF_LOOPBACK), LinkKind::Ignored},
        KindCase{"dummy", link(ARPHRD_ETHER, "dummy"), LinkKind::Ignored},
        KindCase{"vrf_master", link(ARPHRD_ETHER, "vrf"), LinkKind::Ignored},
        KindCase{"wired_nic", link(ARPHRD_ETHER), LinkKind::Ethernet},
        KindCase{"veth", link(ARPHRD_ETHER, "veth"), LinkKind::Ethernet},
        KindCase{"macvlan", link(ARPHRD_ETHER, "macvlan"), LinkKind::Ethernet},
        KindCase{"vlan", link(ARPHRD_ETHER, "vlan", "vlan"), LinkKind::Ethernet},
        KindCase{"bond", link(ARPHRD_ETHER, "bond", "bond"), LinkKind::Ethernet},
        KindCase{"wlan_devtype", link(ARPHRD_ETHER, {}, "wlan"), LinkKind::Wifi},
        KindCase{"phy80211_present", link(ARPHRD_ETHER, {}, {}, true), LinkKind::Wifi},
        KindCase{"monitor_mode", link(ARPHRD_IEEE80211_RADIOTAP), LinkKind::Wifi},
        KindCase{"wwan_raw_ip", link(ARPHRD_NONE, {}, "wwan"), LinkKind::Mobile},
        KindCase{"wwan_ethernet_mode", link(ARPHRD_ETHER, {}, "wwan"), LinkKind::Mobile},
        KindCase{"wwan_subsystem", link(ARPHRD_NONE, "wwan"), LinkKind::Mobile},
        KindCase{"rmnet", link(ARPHRD_RAWIP, "rmnet"), LinkKind::Mobile},
        KindCase{"mhi_raw_ip", link(ARPHRD_RAWIP), LinkKind::Mobile},
        KindCase{"tun_vpn", link(ARPHRD_NONE, "tun"), LinkKind::Other},
        KindCase{"tap_vpn", link(ARPHRD_ETHER, "tun"), LinkKind::Other},
        KindCase{"wireguard", link(ARPHRD_NONE, "wireguard", "wireguard"), LinkKind::Other},
        KindCase{"bridge", link(ARPHRD_ETHER, "bridge", "bridge"), LinkKind::Other},
        KindCase{"bridge_devtype_only", link(ARPHRD_ETHER, {}, "bridge"), LinkKind::Other},
        KindCase{"vxlan", link(ARPHRD_ETHER, "vxlan"), LinkKind::Other},
        KindCase{"ppp", link(ARPHRD_PPP), LinkKind::Other},
        KindCase{"ipip_tunnel", link(ARPHRD_TUNNEL, "ipip"), LinkKind::Other}),
    [](const auto &info) { return std::string(info.param.label); });

struct UsableCase {
    const char *label;
    LinkFacts facts;
    bool expected;
};

void PrintTo(const UsableCase &usableCase, std::ostream *out) { *out << usableCase.label; }

class LinkUsableTest : public ::testing::TestWithParam<UsableCase> {};

TEST_P(LinkUsableTest, NeedsUpCarrierAndAddress) { EXPECT_EQ(isLinkUsable(GetParam().facts), GetParam().expected); }

// Each false row takes away one condition: no_carrier keeps IFF_UP but lacks IFF_RUNNING, and
// no_routable_address keeps both flags. Loopback is refused although it is up, running and
// addressed. The VPN row has no IFF_BROADCAST and still passes, so that flag must not become a
// requirement.
INSTANTIATE_TEST_SUITE_P(
    States, LinkUsableTest,
    ::testing::Values(UsableCase{"up_running_addressed", link(ARPHRD_ETHER), true},
                      UsableCase{"no_carrier", withFlags(link(ARPHRD_ETHER), IFF_UP | IFF_BROADCAST), false},
                      UsableCase{"administratively_down", withFlags(link(ARPHRD_ETHER), 0), false},
                      UsableCase{"no_routable_address", withoutAddress(link(ARPHRD_ETHER)), false},
                      UsableCase{"loopback_up_addressed", withFlags(link(ARPHRD_LOOPBACK), upAndRunning | IFF_LOOPBACK),
                                 false},
                      UsableCase{"point_to_point_vpn",
                                 withFlags(link(ARPHRD_NONE, "tun"), IFF_UP | IFF_RUNNING | IFF_POINTOPOINT), true}),
    [](const auto &info) { return std::string(info.param.label); });

// scope and flags take the kernel's RT_SCOPE_ and IFA_F_ values, as a netlink address message
// carries them.
struct AddressCase {
    const char *label;
    unsigned char scope;
    unsigned int flags;
    bool expected;
};

void PrintTo(const AddressCase &addressCase, std::ostream *out) { *out << addressCase.label; }

class RoutableAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(RoutableAddressTest, JudgesScopeAndState) {
    EXPECT_EQ(isRoutableAddress(GetParam().scope, GetParam().flags), GetParam().expected);
}

// Link and host scope fail even for a permanent address, since neither reaches beyond the local
// link. A tentative address is still being checked for duplicates and cannot be used yet, while a
// deprecated one still works and counts.
INSTANTIATE_TEST_SUITE_P(Addresses, RoutableAddressTest,
                         ::testing::Values(AddressCase{"global", RT_SCOPE_UNIVERSE, 0, true},
                                           AddressCase{"global_permanent", RT_SCOPE_UNIVERSE, IFA_F_PERMANENT, true},
                                           AddressCase{"global_deprecated", RT_SCOPE_UNIVERSE, IFA_F_DEPRECATED, true},
                                           AddressCase{"site", RT_SCOPE_SITE, 0, true},
                                           AddressCase{"link_local", RT_SCOPE_LINK, IFA_F_PERMANENT, false},
                                           AddressCase{"host", RT_SCOPE_HOST, IFA_F_PERMANENT, false},
                                           AddressCase{"still_tentative", RT_SCOPE_UNIVERSE, IFA_F_TENTATIVE, false},
                                           AddressCase{"duplicate_found", RT_SCOPE_UNIVERSE,
                                                       IFA_F_TENTATIVE | IFA_F_DADFAILED, false}),
                         [](const auto &info) { return std::string(info.param.label); });

struct AnswerCase {
    const char *label;
    std::vector<LinkFacts> links;
    QStringList expected;
};

void PrintTo(const AnswerCase &answerCase, std::ostream *out) { *out << answerCase.label; }

class LinkNamesTest : public ::testing::TestWithParam<AnswerCase> {};

// List equality compares element by element, so a wrong order or a repeated name fails as surely
// as a missing one.
TEST_P(LinkNamesTest, NamesTheKindsInFixedOrder) { EXPECT_EQ(linkNamesFor(GetParam().links), GetParam().expected); }

// One usable link for each kind that gets a name, plus a loopback that gets none. The rows below
// pass them as they are or spoil a copy with withFlags or withoutAddress.
const LinkFacts wired = link(ARPHRD_ETHER);
const LinkFacts wifi = link(ARPHRD_ETHER, {}, "wlan");
const LinkFacts modem = link(ARPHRD_NONE, {}, "wwan");
const LinkFacts vpn = link(ARPHRD_NONE, "tun");
const LinkFacts loopback = withFlags(link(ARPHRD_LOOPBACK), upAndRunning | IFF_LOOPBACK);

// The order of the answer does not follow the input: every_kind passes vpn, wired, modem, wifi and
// expects wifi, mobile, ethernet, other. Two wired links give a single "ethernet", and an unusable
// link adds nothing. When nothing remains, the answer is the one word "none", not an empty list.
INSTANTIATE_TEST_SUITE_P(
    Answers, LinkNamesTest,
    ::testing::Values(AnswerCase{"no_interfaces", {}, {"none"}}, AnswerCase{"loopback_only", {loopback}, {"none"}},
                      AnswerCase{"wired_without_carrier", {loopback, withFlags(wired, IFF_UP)}, {"none"}},
                      AnswerCase{"wired", {loopback, wired}, {"ethernet"}},
                      AnswerCase{"wifi_and_wired", {wired, wifi}, {"wifi", "ethernet"}},
                      AnswerCase{"two_wired_named_once", {wired, wired}, {"ethernet"}},
                      AnswerCase{"every_kind", {vpn, wired, modem, wifi}, {"wifi", "mobile", "ethernet", "other"}},
                      AnswerCase{"wifi_down_wired_up", {withFlags(wifi, 0), wired}, {"ethernet"}},
                      AnswerCase{"vpn_without_address", {withoutAddress(vpn), modem}, {"mobile"}}),
    [](const auto &info) { return std::string(info.param.label); });

} // namespace
} // namespace tavero::linuxhost
