#pragma once

#include <QStringList>

#include <string>
#include <vector>

namespace tavero::linuxhost {

// What the host knows about one network interface: the kernel's own description of it
// (rtnetlink) plus what sysfs adds about the device behind it.
struct LinkFacts {
    std::string name;
    unsigned short hardwareType = 0; // ARPHRD_*
    unsigned int flags = 0;          // IFF_*
    std::string driverKind;          // rtnetlink's link kind: "veth", "bridge", "tun", ... (empty for hardware)
    std::string deviceType;          // DEVTYPE from sysfs: "wlan", "wwan", "bridge", ... (empty for plain NICs)
    bool wireless = false;           // sysfs has wireless/ or phy80211 for it
    bool hasRoutableAddress = false; // at least one address that can reach beyond the link itself
};

// The kind of link an interface provides, independent of whether it is up.
enum class LinkKind {
    Ignored, // loopback and devices that never carry traffic off the host
    Wifi,
    Mobile,
    Ethernet,
    Other,
};

[[nodiscard]] LinkKind classifyLink(const LinkFacts &link);

// True when the interface is administratively up, has its carrier, and holds a routable address.
[[nodiscard]] bool isLinkUsable(const LinkFacts &link);

// True for an address that counts towards a usable link: scoped beyond the link (no fe80::,
// no host-only addresses) and not still being checked for duplicates, nor found duplicate.
[[nodiscard]] bool isRoutableAddress(unsigned char scope, unsigned int addressFlags);

// The answer of a link query: "wifi", "mobile", "ethernet", "other" in this order, each at most
// once, for the kinds of the usable interfaces; or just "none" when no interface is usable.
[[nodiscard]] QStringList linkNamesFor(const std::vector<LinkFacts> &links);

} // namespace tavero::linuxhost
