#pragma once

#include "core/app_export.h"

#include "platform/plugin_registry.h"

#include <functional>
#include <ostream>
#include <span>

namespace tavero::platform {

// One native plug-in of the host and the step that binds it to the registry.
struct PluginBinding {
    const char *pluginName;
    std::function<void(PluginRegistry &)> bind;
};

// Binds each plug-in in turn. A binding that fails prints one line to `console` naming the
// plug-in and quoting its failure, and the others are still bound. Returns how many failed.
TAVERO_APP_EXPORT int registerPlugins(PluginRegistry &registry, std::span<const PluginBinding> bindings,
                                      std::ostream &console);

} // namespace tavero::platform
