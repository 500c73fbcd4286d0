/*
 * Runs each bind step in its own try block, so that one that throws is reported and counted while
 * the loop goes on.
 */
#include "platform/plugin_registration.h"

#include <exception>

namespace tavero::platform {

int registerPlugins(PluginRegistry &registry, std::span<const PluginBinding> bindings, std::ostream &console) {
    int failures = 0;
    for (const PluginBinding &binding : bindings) {
        try {
            // An empty `bind` throws std::bad_function_call and counts as a failure too. Channels
            // that a step registered before it threw are not taken back here.
            binding.bind(registry);
        } catch (const std::exception &e) {
            ++failures;
            console << "Plugin " << binding.pluginName << " failed to register: \"" << e.what()
                    << "\". The application may not function as expected until you remove this plugin "
                       "from the project's dependencies.\n";
        } catch (...) {
            // For thrown values not derived from std::exception, which offer no what() to quote.
            ++failures;
            console << "Plugin " << binding.pluginName
                    << " failed to register: \"unknown failure\". "
                       "The application may not function as expected until you remove this plugin "
                       "from the project's dependencies.\n";
        }
    }
    return failures;
}

} // namespace tavero::platform
