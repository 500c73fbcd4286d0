#pragma once

#include "core/app_export.h"

#include "api/desk_document.h"
#include "core/json.h"
#include "screens/home/home_row.h"

#include <QDateTime>
#include <QString>

#include <optional>
#include <vector>

// What each tab of the home screen shows, as rows, from the session's present state. Pure
// functions: the screen's state object calls them on every build, tests call them directly.
namespace tavero::screens {

enum class Tab { Home = 0, Orders = 1, Kitchen = 2, More = 3 };
inline constexpr int tabCount = 4;

// What the tabs read from the session at one build.
struct DeskState {
    const DeskDocument &desk;    // the dashboard (an empty one before the first sync)
    const Json *venue = nullptr; // nullptr when the session has no venue
    bool online = true;
    std::optional<QDateTime> lastSyncedAt;
    QDateTime now; // the present, for the age of the last sync
};

// The four figures of the Home tab, as its panels show them. Counts sent by the service win over the list lengths.
struct DayFigures {
    QString sales;
    QString bills;
    QString openOrders;
    QString kitchenTickets;
};
[[nodiscard]] TAVERO_APP_EXPORT DayFigures dayFigures(const Json &stats, std::size_t orderCount,
                                                      std::size_t ticketCount);

// The ticket's item lines joined into one text ("2× Paneer Tikka, 1× Jeera Rice"), or empty.
[[nodiscard]] QString kitchenItemsText(const Json &ticket);

// The relative age of `time` at `now`: "just now", "5m ago", "3h ago", "2d ago".
[[nodiscard]] TAVERO_APP_EXPORT QString ago(const QDateTime &time, const QDateTime &now);

// One white panel: a title above a grey text.
[[nodiscard]] HomeRow infoCard(QString title, QString text);

// A figure of the Home tab: the label above the value.
struct StatCard {
    QString label;
    QString value;
};
[[nodiscard]] TAVERO_APP_EXPORT StatCard statCard(QString label, QString value);
// Two stat panels of equal width, side by side.
[[nodiscard]] TAVERO_APP_EXPORT HomeRow statPair(StatCard left, StatCard right);

// The tab contents, appended to `rows` in order.
void homeCards(const DeskState &desk, std::vector<HomeRow> &rows);
void ordersList(const DeskState &desk, std::vector<HomeRow> &rows);
void kitchenList(const DeskState &desk, std::vector<HomeRow> &rows);
void more(const DeskState &desk, std::vector<HomeRow> &rows);

// The whole body of the screen: the error banner when `error` is not empty, then the
// content of `tab`. Bill and ticket rows point into `desk.desk`: the desk must outlive the
// rows.
[[nodiscard]] TAVERO_APP_EXPORT std::vector<HomeRow> bodyRows(Tab tab, const DeskState &desk, const QString &error);

// The top bar's two title lines and its status chip.
[[nodiscard]] TAVERO_APP_EXPORT QString venueTitle(const Json *venue); // its "name" text, or "Tavero"
[[nodiscard]] TAVERO_APP_EXPORT QString userLine(const Json *user);    // its "name" text, or ""
[[nodiscard]] TAVERO_APP_EXPORT QString statusLabel(bool online);      // "Online" / "Offline · cached"

} // namespace tavero::screens
