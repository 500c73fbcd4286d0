#pragma once

#include "accounts.h"
#include "demo_day.h"

#include <nlohmann/json.hpp>

#include <ctime>
#include <string>

// The JSON documents the service answers with. Members are written in a fixed order and
// never as null (the app treats a null member as absent anyway).
namespace tavero::devservice {

using Json = nlohmann::ordered_json;

enum class DashboardShape {
    Stats, // {"stats": {figures and lists}}
    Flat,  // the figures and lists at the top level
};

Json userDocument(const UserRow &user);
Json venueDocument(const VenueRow &venue);
Json authReply(const Session &session);
Json meReply(const Profile &profile);
Json dashboardDocument(const DaySnapshot &day, const std::string &dayLabel, DashboardShape shape);

// A local date as the desk's "Today" line shows it: "Tue, 22 Dec".
std::string dayLabel(const std::tm &localDate);

} // namespace tavero::devservice
