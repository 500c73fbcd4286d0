#pragma once

// What the HTTPS module (libtavero_https.so, the exchange by libcurl) gives the App library,
// which loads it: one entry point by name, for dlsym.

#include "api/https_exchange.h"

namespace tavero {

struct HttpsModule {
    // Starts libcurl (and through it OpenSSL) if it has not started yet.
    void (*start)();
    // performHttpsExchange(), as the module does it.
    HttpsReply (*perform)(const ApiEndpoint &endpoint, const HttpsRequest &request,
                          std::chrono::steady_clock::time_point deadline, const std::atomic<bool> &abandon);
};

inline constexpr const char *httpsModuleFile = "libtavero_https.so";
inline constexpr const char *httpsModuleEntry = "taveroHttpsModule";

} // namespace tavero

// The module's entry point.
extern "C" const tavero::HttpsModule *taveroHttpsModule();
