#include "generated_plugins.h"

#include "network_link_plugin.h"
#include "platform/plugin_registration.h"

#include <array>
#include <iostream>

namespace tavero::linuxhost {

void registerGeneratedPlugins(platform::PluginRegistry &registry) {
    // The application library reaches only the network-link plug-in. The application
    // directory comes from Qt in-process and SQLite is linked directly, so neither needs a
    // plug-in on this host; preferences and secure storage are never used.
    const std::array bindings{
        platform::PluginBinding{networkLinkPluginKey, registerNetworkLinkPlugin},
    };
    platform::registerPlugins(registry, bindings, std::cerr);
}

} // namespace tavero::linuxhost
