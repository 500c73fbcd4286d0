#pragma once

namespace tavero::platform {
class PluginRegistry;
}

namespace tavero::linuxhost {

// Registers the host's native plug-ins with the registry, one after the other, each under
// a key of its own. A plug-in that fails to register prints one console line; the rest
// are still registered.
void registerGeneratedPlugins(tavero::platform::PluginRegistry &registry);

} // namespace tavero::linuxhost
