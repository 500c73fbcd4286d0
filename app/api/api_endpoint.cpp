/*
 * Builds the service's endpoint once, on first use, from the build settings, and hands each caller
 * the same object.
 */
#include "api/api_endpoint.h"

#include "tavero/build_config.h"

namespace tavero {

const ApiEndpoint &ApiEndpoint::fromBuildSettings() {
    static const ApiEndpoint endpoint = [] {
        ApiEndpoint built;
        built.origin = QUrl(QString::fromUtf8(build::baseUrl), QUrl::StrictMode);
        built.extraCaPem = QByteArray(build::extraCaPem);
        return built;
    }();
    return endpoint;
}

} // namespace tavero
