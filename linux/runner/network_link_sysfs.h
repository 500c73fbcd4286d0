#pragma once

#include <filesystem>
#include <string>

namespace tavero::linuxhost {

// What sysfs tells about the device behind a network interface, beyond rtnetlink.
struct SysfsLinkFacts {
    std::string deviceType; // DEVTYPE of the device's uevent, empty when it names none
    bool wireless = false;  // the interface is driven by a wireless (802.11) stack
};

// Reads the facts of `interfaceName` under `netClassRoot` (normally /sys/class/net).
// A missing interface or file yields empty facts: the interface may be gone already.
[[nodiscard]] SysfsLinkFacts readSysfsLinkFacts(const std::filesystem::path &netClassRoot,
                                                const std::string &interfaceName);

} // namespace tavero::linuxhost
