#pragma once

#include "core/app_export.h"

#include <QString>

#include <string_view>

namespace tavero::platform {

// Who this build is to the desktop: the application id that names its data folder, its
// desktop entry and its single-instance channel, and its window title. A build against
// the production service with the system's CAs only is the release ("com.tavero.desk",
// "Tavero"); any other build is a development build ("com.tavero.desk.dev",
// "Tavero (development)"), so it never opens or overwrites the release's session.
struct ApplicationIdentity {
    const char *applicationId; // ASCII
    const char *windowTitle;   // UTF-8
    bool development = false;
};

// The service origin of release builds.
inline constexpr std::string_view productionOrigin = "https://api.tavero.in";

// The identity of a build with this service origin and extra CA (empty: none).
[[nodiscard]] TAVERO_APP_EXPORT ApplicationIdentity identityFor(std::string_view baseUrl, std::string_view extraCaPem);

// The identity of this build, from its build settings.
[[nodiscard]] TAVERO_APP_EXPORT const ApplicationIdentity &applicationIdentity();

// The folder of an identity's files, the cache file among them: <application data>/<application
// id>, that is com.tavero.desk for the release and com.tavero.desk.dev for development builds.
// Throws CacheFailure when the platform reports no application data folder.
[[nodiscard]] TAVERO_APP_EXPORT QString applicationSupportDirectory(const ApplicationIdentity &identity);
// The same for this build.
[[nodiscard]] TAVERO_APP_EXPORT QString applicationSupportDirectory();

} // namespace tavero::platform
