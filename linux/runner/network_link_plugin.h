#pragma once

namespace tavero::platform {
class PluginRegistry;
}

namespace tavero::linuxhost {

// The key under which the network-link plug-in registers its channel.
inline constexpr char networkLinkPluginKey[] = "NetworkLinkPlugin";

// Starts a network-link monitor, kept alive as long as the registry holds the channel, and
// registers the "tavero/network_link" channel: its method "check" answers the monitor's
// current link names as a QStringList; other methods throw MissingPluginException.
void registerNetworkLinkPlugin(tavero::platform::PluginRegistry &registry);

} // namespace tavero::linuxhost
