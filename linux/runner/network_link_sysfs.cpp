#include "network_link_sysfs.h"

#include <fstream>
#include <string_view>
#include <system_error>

namespace tavero::linuxhost {

namespace {

std::string deviceTypeFromUevent(const std::filesystem::path &ueventFile) {
    constexpr std::string_view key = "DEVTYPE=";
    std::ifstream uevent(ueventFile);
    std::string line;
    while (std::getline(uevent, line)) {
        if (line.starts_with(key)) return line.substr(key.size());
    }
    return {};
}

} // namespace

SysfsLinkFacts readSysfsLinkFacts(const std::filesystem::path &netClassRoot, const std::string &interfaceName) {
    // A name that is not a plain file name must not walk elsewhere in sysfs.
    if (interfaceName.empty() || interfaceName == "." || interfaceName == ".." ||
        interfaceName.find('/') != std::string::npos)
        return {};

    const std::filesystem::path interfaceDir = netClassRoot / interfaceName;
    std::error_code error;
    SysfsLinkFacts facts;
    facts.deviceType = deviceTypeFromUevent(interfaceDir / "uevent");
    // Wireless extensions add wireless/; cfg80211 drivers link phy80211 to their radio.
    facts.wireless = std::filesystem::exists(interfaceDir / "wireless", error) ||
                     std::filesystem::exists(interfaceDir / "phy80211", error);
    return facts;
}

} // namespace tavero::linuxhost
