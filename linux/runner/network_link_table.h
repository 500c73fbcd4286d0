#pragma once

#include "network_link_classifier.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

struct nlmsghdr;

namespace tavero::linuxhost {

// The host's interfaces and their addresses as rtnetlink last described them. Fed with
// dump replies and change notifications alike, it keeps the latest word on each.
class LinkTable {
public:
    explicit LinkTable(std::filesystem::path sysfsNetRoot = "/sys/class/net");

    // Takes in one RTM_NEWLINK, RTM_DELLINK, RTM_NEWADDR or RTM_DELADDR message; other
    // messages and malformed ones are passed over.
    void apply(const nlmsghdr &message);
    void clear();

    // One entry per known interface, with hasRoutableAddress filled in from its addresses.
    [[nodiscard]] std::vector<LinkFacts> facts() const;

private:
    void applyLink(const nlmsghdr &message);
    void applyAddress(const nlmsghdr &message);

    std::filesystem::path m_sysfsNetRoot;
    std::map<int, LinkFacts> m_links; // by interface index
    // By interface index, then by the address's identity; the value says whether it is routable.
    std::map<int, std::map<std::string, bool>> m_addresses;
};

} // namespace tavero::linuxhost
