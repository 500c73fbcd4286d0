#include "api/https_exchange.h"

#include "api/https_transport.h"

#include <dlfcn.h>

#include <cstdlib>
#include <stdexcept>
#include <string>

namespace tavero {
namespace {

// libcurl opens the file that SSLKEYLOGFILE names when it starts, and then writes the
// secrets of every TLS session to it: whoever set the variable could read the password and
// the token off a capture. The application reads no environment, so the variable goes as
// this library is loaded, while the process still has one thread (changing the environment
// later would race with every thread that reads it).
[[gnu::constructor]] void forgetKeyLogFile() { unsetenv("SSLKEYLOGFILE"); }

// The transport lives in a module of its own, linked with libcurl, so that the program does
// not load libcurl and the 18 libraries it needs (TLS, LDAP, SSH, IDN...) before its first
// frame: linked here, they delay that frame by 20-35 ms (bench/startup). Loaded with
// RTLD_LOCAL, they also stay out of the symbol search of every library loaded after them.
const HttpsTransport &loadTransport() {
    Dl_info self{};
    if (dladdr(reinterpret_cast<const void *>(&loadHttpsTransport), &self) == 0 || !self.dli_fname)
        throw std::runtime_error("The HTTPS transport's folder is unknown");
    std::string path = self.dli_fname; // the library's own file: the module sits beside it
    path.replace(path.find_last_of('/') + 1, std::string::npos, httpsTransportFile);
    void *module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!module) throw std::runtime_error(std::string("Could not load the HTTPS transport: ") + dlerror());
    const auto entry = reinterpret_cast<decltype(&taveroHttpsTransport)>(dlsym(module, httpsTransportEntry));
    if (!entry) throw std::runtime_error(path + " has no " + httpsTransportEntry);
    const HttpsTransport *transport = entry();
    transport->start();
    return *transport; // the module stays loaded until the process ends
}

} // namespace

const HttpsTransport &loadHttpsTransport() {
    // Loaded once; a failed load is tried again by the next call.
    static const HttpsTransport &transport = loadTransport();
    return transport;
}

HttpsReply performHttpsExchange(const ApiEndpoint &endpoint, const HttpsRequest &request,
                                std::chrono::steady_clock::time_point deadline, const std::atomic<bool> &abandon) {
    return loadHttpsTransport().perform(endpoint, request, deadline, abandon);
}

} // namespace tavero
