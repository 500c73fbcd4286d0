/*
 * Turns rtnetlink messages into a table of interfaces and their addresses. Links and addresses sit
 * in two maps that share the interface index as key, so either kind of message may come first and
 * a link update leaves the addresses alone. The two are joined only when facts() builds its list.
 * There is no locking, so calls from several threads need their own.
 */
#include "network_link_table.h"

#include "network_link_sysfs.h"

#include <linux/if_link.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <sys/socket.h>

#include <algorithm>
#include <cstring>
#include <utility>

namespace tavero::linuxhost {

namespace {

// The payload length bounds the search for the terminator, so text without one is not read past
// its end. A 5-byte payload of "veth" and its zero gives "veth".
std::string attributeText(const rtattr *attribute) {
    const auto *text = static_cast<const char *>(RTA_DATA(attribute));
    return {text, strnlen(text, RTA_PAYLOAD(attribute))};
}

std::string attributeBytes(const rtattr *attribute) {
    return {static_cast<const char *>(RTA_DATA(attribute)), RTA_PAYLOAD(attribute)};
}

std::string linkKindOf(const rtattr *linkInfo) {
    auto remaining = static_cast<int>(RTA_PAYLOAD(linkInfo));
    // RTA_NEXT also lowers the remaining count, and RTA_OK ends the walk at an attribute that does
    // not fit in it.
    for (auto *nested = static_cast<const rtattr *>(RTA_DATA(linkInfo)); RTA_OK(nested, remaining);
         nested = RTA_NEXT(nested, remaining)) {
        if (nested->rta_type == IFLA_INFO_KIND) return attributeText(nested);
    }
    return {};
}

} // namespace

LinkTable::LinkTable(std::filesystem::path sysfsNetRoot) : m_sysfsNetRoot(std::move(sysfsNetRoot)) {}

void LinkTable::apply(const nlmsghdr &message) {
    switch (message.nlmsg_type) {
    case RTM_NEWLINK:
    case RTM_DELLINK:
        applyLink(message);
        break;
    case RTM_NEWADDR:
    case RTM_DELADDR:
        applyAddress(message);
        break;
    default:
        break;
    }
}

void LinkTable::clear() {
    m_links.clear();
    m_addresses.clear();
}

void LinkTable::applyLink(const nlmsghdr &message) {
    // The fixed header must be there in full before its fields are read.
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof(ifinfomsg))) return;
    const auto *info = static_cast<const ifinfomsg *>(NLMSG_DATA(&message));
    // Bridge port notifications share these message types: a DELLINK there means a port
    // left its bridge, not that the interface went away.
    if (info->ifi_family != AF_UNSPEC) return;

    if (message.nlmsg_type == RTM_DELLINK) {
        m_links.erase(info->ifi_index);
        // Addresses go with their interface, so a later one with the same index does not inherit
        // them.
        m_addresses.erase(info->ifi_index);
        return;
    }

    // Starts from empty facts rather than the stored entry, so an attribute absent from this
    // message ends up empty. hasRoutableAddress stays false here, as facts() works it out.
    LinkFacts link;
    link.hardwareType = info->ifi_type;
    link.flags = info->ifi_flags;
    auto remaining = static_cast<int>(IFLA_PAYLOAD(&message));
    for (auto *attribute = IFLA_RTA(info); RTA_OK(attribute, remaining); attribute = RTA_NEXT(attribute, remaining)) {
        if (attribute->rta_type == IFLA_IFNAME)
            link.name = attributeText(attribute);
        else if (attribute->rta_type == IFLA_LINKINFO)
            link.driverKind = linkKindOf(attribute);
    }
    // Read on every notification: the interface may have been renamed since.
    const SysfsLinkFacts device = readSysfsLinkFacts(m_sysfsNetRoot, link.name);
    link.deviceType = device.deviceType;
    link.wireless = device.wireless;
    m_links[info->ifi_index] = std::move(link);
}

void LinkTable::applyAddress(const nlmsghdr &message) {
    if (message.nlmsg_len < NLMSG_LENGTH(sizeof(ifaddrmsg))) return;
    const auto *address = static_cast<const ifaddrmsg *>(NLMSG_DATA(&message));

    std::string local;
    std::string peer;
    // The header field holds only 8 bits; an IFA_FLAGS attribute, when present, replaces it with
    // the full 32.
    unsigned int flags = address->ifa_flags;
    auto remaining = static_cast<int>(IFA_PAYLOAD(&message));
    for (auto *attribute = IFA_RTA(address); RTA_OK(attribute, remaining); attribute = RTA_NEXT(attribute, remaining)) {
        if (attribute->rta_type == IFA_LOCAL)
            local = attributeBytes(attribute);
        else if (attribute->rta_type == IFA_ADDRESS)
            peer = attributeBytes(attribute);
        else if (attribute->rta_type == IFA_FLAGS && RTA_PAYLOAD(attribute) >= sizeof(std::uint32_t))
            std::memcpy(&flags, RTA_DATA(attribute), sizeof(std::uint32_t));
    }
    // The kernel tells addresses apart by family, local and peer address and prefix length.
    std::string identity;
    identity += static_cast<char>(address->ifa_family);
    identity += static_cast<char>(address->ifa_prefixlen);
    identity += local;
    identity += '/';
    identity += peer;

    if (message.nlmsg_type == RTM_DELADDR) {
        const auto addresses = m_addresses.find(static_cast<int>(address->ifa_index));
        // Removing an unknown address does nothing, and an interface's inner map goes with its
        // last address.
        if (addresses != m_addresses.end()) {
            addresses->second.erase(identity);
            if (addresses->second.empty()) m_addresses.erase(addresses);
        }
        return;
    }
    // Overwrites an earlier verdict: an IPv6 address announced as tentative is stored as false and
    // turns true when it is announced again without that flag.
    m_addresses[static_cast<int>(address->ifa_index)][identity] = isRoutableAddress(address->ifa_scope, flags);
}

std::vector<LinkFacts> LinkTable::facts() const {
    std::vector<LinkFacts> all;
    all.reserve(m_links.size());
    // Only known links are listed, in index order; addresses whose link has not been reported yet
    // wait unseen in m_addresses.
    for (const auto &[index, link] : m_links) {
        LinkFacts entry = link;
        const auto addresses = m_addresses.find(index);
        entry.hasRoutableAddress = addresses != m_addresses.end() &&
                                   std::any_of(addresses->second.begin(), addresses->second.end(),
                                               [](const auto &address) { return address.second; });
        all.push_back(std::move(entry));
    }
    return all;
}

} // namespace tavero::linuxhost
