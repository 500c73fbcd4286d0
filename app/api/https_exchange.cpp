// The App library's side of the exchange: libcurl's module, loaded once, when first needed.
#include "api/https_exchange.h"

#include "api/https_module.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tavero {
namespace {

// libcurl opens the file that SSLKEYLOGFILE names when it initialises, and then writes the
// secrets of every TLS session to it: whoever set the variable could read the password and
// the token off a capture. The application reads no environment, so the variable goes as
// this library is loaded, while the process still has one thread (changing the environment
// later would race with every thread that reads it), long before the module starts libcurl.
// Each connection also turns the key log off in its own TLS context, whatever libcurl found.
[[gnu::constructor]] void forgetKeyLogFile() { unsetenv("SSLKEYLOGFILE"); }

// The module lies beside this library, wherever that was installed or built.
std::string modulePath() {
    Dl_info info{};
    if (dladdr(reinterpret_cast<const void *>(&forgetKeyLogFile), &info) == 0 || !info.dli_fname)
        return httpsModuleFile;
    const std::string library = info.dli_fname;
    const std::size_t slash = library.rfind('/');
    return slash == std::string::npos ? std::string(httpsModuleFile) : library.substr(0, slash + 1) + httpsModuleFile;
}

struct LoadedModule {
    const HttpsModule *module = nullptr;
    std::string failure; // why it could not be loaded
};

// Loaded once, by whichever thread asks first; the others wait for it. Never unloaded.
const LoadedModule &loadedModule() {
    static const LoadedModule loaded = [] {
        LoadedModule result;
        const std::string path = modulePath();
        void *handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            const char *error = dlerror();
            result.failure = error ? error : path;
            return result;
        }
        const auto entry = reinterpret_cast<const HttpsModule *(*)()>(dlsym(handle, httpsModuleEntry));
        if (entry) result.module = entry();
        if (!result.module) result.failure = path + " has no " + httpsModuleEntry;
        return result;
    }();
    return loaded;
}

const HttpsModule &module() {
    const LoadedModule &loaded = loadedModule();
    if (!loaded.module)
        throw std::runtime_error("Tavero's HTTPS module could not be loaded (" + loaded.failure +
                                 "); reinstall Tavero.");
    return *loaded.module;
}

} // namespace

HttpsReply performHttpsExchange(const ApiEndpoint &endpoint, const HttpsRequest &request,
                                std::chrono::steady_clock::time_point deadline, const std::atomic<bool> &abandon) {
    return module().perform(endpoint, request, deadline, abandon);
}

void startHttpsExchange() noexcept {
    try {
        module().start();
    } catch (const std::exception &) {
        // The first exchange tries again and fails with the reason.
    }
}

} // namespace tavero
