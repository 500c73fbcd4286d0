#pragma once

#include <QByteArray>
#include <QUrl>

#include <chrono>

namespace tavero {

// Where and how the service client reaches the service. The application only ever uses
// fromBuildSettings(); tests point a client at a server of their own.
struct ApiEndpoint {
    QUrl origin;           // https://host[:port], no path
    QByteArray extraCaPem; // PEM certificates trusted besides the system's; empty: none
    std::chrono::milliseconds timeLimit{std::chrono::seconds(25)};

    // The origin and extra CA fixed by the build settings.
    [[nodiscard]] static const ApiEndpoint &fromBuildSettings();
};

} // namespace tavero
