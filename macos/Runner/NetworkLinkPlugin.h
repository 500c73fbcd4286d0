#pragma once

namespace tavero::platform {
class PluginRegistry;
}

namespace tavero::macoshost {

inline constexpr char networkLinkPluginKey[] = "NetworkLinkPlugin";

// Starts an NWPathMonitor on a utility-priority queue and serves its current path on the
// "tavero/network_link" channel: "check" answers "wifi", "mobile", "ethernet", "other" (in
// that order, those in use) or "none".
void registerNetworkLinkPlugin(tavero::platform::PluginRegistry &registry);

} // namespace tavero::macoshost
