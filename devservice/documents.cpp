/*
 * Turns account rows and a demo-day snapshot into the JSON documents the service answers with. The
 * user and venue builders serve both the reply that carries a token and the profile reply, so the
 * two show a person and a venue alike. The dashboard builder formats a snapshot it is handed and
 * sends its amounts as rupeeLabel text, not as numbers. Nothing here keeps state between calls.
 */
#include "documents.h"

#include "money.h"

namespace tavero::devservice {

Json userDocument(const UserRow &user) {
    Json doc{{"name", user.name}};
    // An absent e-mail or phone leaves its member out, so a user with only a phone gets name,
    // phone and role.
    if (user.email) doc["email"] = *user.email;
    if (user.phone) doc["phone"] = *user.phone;
    doc["role"] = "owner";
    return doc;
}

Json venueDocument(const VenueRow &venue) {
    return Json{{"name", venue.name},
                {"slug", venue.slug},
                {"product", venue.product},
                {"planOpen", venue.planOpen},
                {"kind", "restaurant"}};
}

Json authReply(const Session &session) {
    return Json{
        {"token", session.token}, {"user", userDocument(session.user)}, {"venue", venueDocument(session.venue)}};
}

Json meReply(const Profile &profile) {
    return Json{{"user", userDocument(profile.user)}, {"venue", venueDocument(profile.venue)}};
}

Json dashboardDocument(const DaySnapshot &day, const std::string &label, DashboardShape shape) {
    Json orders = Json::array();
    for (const auto &bill : day.bills) {
        orders.push_back(Json{{"id", bill.number},
                              {"table", bill.table},
                              {"status", bill.status},
                              {"channel", bill.channel},
                              {"totalLabel", rupeeLabel(bill.total)}});
    }
    Json kitchen = Json::array();
    for (const auto &ticket : day.tickets) {
        Json lines = Json::array();
        for (const auto &line : ticket.lines)
            lines.push_back(Json{{"qty", line.qty}, {"name", line.name}});
        kitchen.push_back(
            Json{{"kot", ticket.kot}, {"table", ticket.table}, {"status", ticket.status}, {"lines", lines}});
    }
    // openOrders and kitchenTickets are the lengths of the two lists sent beside them, while
    // billsToday is a figure of its own from the snapshot.
    Json stats{{"day", label},
               {"salesTodayLabel", rupeeLabel(day.salesToday)},
               {"billsToday", day.billsToday},
               {"openOrders", day.bills.size()},
               {"kitchenTickets", day.tickets.size()},
               {"orders", std::move(orders)},
               {"kitchen", std::move(kitchen)}};
    if (shape == DashboardShape::Flat) return stats;
    return Json{{"stats", std::move(stats)}};
}

std::string dayLabel(const std::tm &date) {
    static constexpr const char *kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char *kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Guards the two array lookups. Both fields count from 0, so tm_wday 2, tm_mday 22 and tm_mon
    // 11 give "Tue, 22 Dec"; a value out of range gives an empty label.
    if (date.tm_wday < 0 || date.tm_wday > 6 || date.tm_mon < 0 || date.tm_mon > 11) return {};
    return std::string(kDays[date.tm_wday]) + ", " + std::to_string(date.tm_mday) + " " + kMonths[date.tm_mon];
}

} // namespace tavero::devservice
