#pragma once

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
[[nodiscard]] ApplicationIdentity identityFor(std::string_view baseUrl, std::string_view extraCaPem);

// The identity of this build, from its build settings.
[[nodiscard]] const ApplicationIdentity &applicationIdentity();

} // namespace tavero::platform
