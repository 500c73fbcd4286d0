#pragma once

namespace tavero::platform {
class PluginRegistry;
}

namespace tavero::macoshost {

// Registers the native plug-ins, each guarded: a failure prints one console line.
void RegisterGeneratedPlugins(tavero::platform::PluginRegistry &registry);

} // namespace tavero::macoshost
