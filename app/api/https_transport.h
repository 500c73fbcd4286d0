#pragma once

#include "api/https_exchange.h"

#include <atomic>
#include <chrono>

namespace tavero {

// What the libcurl transport module offers the application library, through its one
// exported function below.
struct HttpsTransport {
    // Starts libcurl (and OpenSSL, its configuration, the system's CAs); throws on failure.
    void (*start)();
    // performHttpsExchange, done by libcurl.
    HttpsReply (*perform)(const ApiEndpoint &endpoint, const HttpsRequest &request,
                          std::chrono::steady_clock::time_point deadline, const std::atomic<bool> &abandon);
};

// The module's file, beside the application library, and the name of its entry point.
inline constexpr const char *httpsTransportFile = "libtavero_https.so";
inline constexpr const char *httpsTransportEntry = "taveroHttpsTransport";

} // namespace tavero

extern "C" const tavero::HttpsTransport *taveroHttpsTransport();
