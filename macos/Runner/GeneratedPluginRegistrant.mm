#include "GeneratedPluginRegistrant.h"

#include "NetworkLinkPlugin.h"
#include "platform/plugin_registration.h"

#include <array>
#include <iostream>

namespace tavero::macoshost {

void RegisterGeneratedPlugins(platform::PluginRegistry &registry) {
    // Only the network-link plug-in is used by the application library; the others of the
    // original host (secure storage, preferences, SQLite) are left out.
    const std::array bindings{platform::PluginBinding{networkLinkPluginKey, registerNetworkLinkPlugin}};
    platform::registerPlugins(registry, bindings, std::cerr);
}

} // namespace tavero::macoshost
