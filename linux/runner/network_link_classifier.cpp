#include "network_link_classifier.h"

#include <linux/if_addr.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <net/if_arp.h>

#include <algorithm>
#include <array>
#include <string_view>

namespace tavero::linuxhost {

namespace {

template <std::size_t N> bool isOneOf(std::string_view value, const std::array<std::string_view, N> &choices) {
    return std::find(choices.begin(), choices.end(), value) != choices.end();
}

// Virtual devices that only loop traffic back inside the host.
constexpr std::array<std::string_view, 4> hostOnlyKinds{"dummy", "ifb", "nlmon", "vrf"};

// Ethernet-framed devices that are not a wire: switches in software and tunnels that
// carry Ethernet frames. A veth or macvlan is a cable in software and stays "ethernet".
constexpr std::array<std::string_view, 9> virtualEthernetKinds{"bridge", "openvswitch", "tun",    "vxlan",    "geneve",
                                                               "gretap", "ip6gretap",   "erspan", "ip6erspan"};
constexpr std::array<std::string_view, 2> virtualEthernetDeviceTypes{"bridge", "openvswitch"};

// Cellular modems show up as WWAN devices, or as raw-IP links of the modem drivers.
constexpr std::array<std::string_view, 2> cellularKinds{"wwan", "rmnet"};

bool isWirelessHardware(unsigned short hardwareType) {
    return hardwareType == ARPHRD_IEEE80211 || hardwareType == ARPHRD_IEEE80211_PRISM ||
           hardwareType == ARPHRD_IEEE80211_RADIOTAP;
}

} // namespace

LinkKind classifyLink(const LinkFacts &link) {
    if ((link.flags & IFF_LOOPBACK) != 0 || link.hardwareType == ARPHRD_LOOPBACK ||
        isOneOf(link.driverKind, hostOnlyKinds))
        return LinkKind::Ignored;
    if (link.wireless || link.deviceType == "wlan" || isWirelessHardware(link.hardwareType)) return LinkKind::Wifi;
    if (link.deviceType == "wwan" || isOneOf(link.driverKind, cellularKinds) || link.hardwareType == ARPHRD_RAWIP)
        return LinkKind::Mobile;
    if (link.hardwareType == ARPHRD_ETHER && !isOneOf(link.driverKind, virtualEthernetKinds) &&
        !isOneOf(link.deviceType, virtualEthernetDeviceTypes))
        return LinkKind::Ethernet;
    return LinkKind::Other;
}

bool isLinkUsable(const LinkFacts &link) {
    // IFF_RUNNING is the kernel's operational state: carrier present and not dormant.
    constexpr unsigned int upAndRunning = IFF_UP | IFF_RUNNING;
    return (link.flags & upAndRunning) == upAndRunning && link.hasRoutableAddress &&
           classifyLink(link) != LinkKind::Ignored;
}

bool isRoutableAddress(unsigned char scope, unsigned int addressFlags) {
    // Addresses scoped to the link (IPv6 fe80::) or to the host reach no other network.
    if (scope >= RT_SCOPE_LINK) return false;
    return (addressFlags & (IFA_F_TENTATIVE | IFA_F_DADFAILED)) == 0;
}

QStringList linkNamesFor(const std::vector<LinkFacts> &links) {
    struct Named {
        LinkKind kind;
        const char *name;
    };
    static constexpr std::array<Named, 4> answerOrder{{
        {LinkKind::Wifi, "wifi"},
        {LinkKind::Mobile, "mobile"},
        {LinkKind::Ethernet, "ethernet"},
        {LinkKind::Other, "other"},
    }};

    QStringList names;
    for (const Named &entry : answerOrder) {
        const bool present = std::any_of(links.begin(), links.end(), [&](const LinkFacts &link) {
            return isLinkUsable(link) && classifyLink(link) == entry.kind;
        });
        if (present) names.append(QString::fromLatin1(entry.name));
    }
    if (names.isEmpty()) names.append(QStringLiteral("none"));
    return names;
}

} // namespace tavero::linuxhost
