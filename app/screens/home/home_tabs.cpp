/*
 * Turns a desk, a venue and a user into the texts and rows of the home screen. bodyRows() starts
 * the row list, with a banner first if there is an error, and the chosen tab's builder appends to
 * that same list. Home and More make rows that carry finished texts, while Orders and Kitchen add
 * rows that merely point at an entry's JSON text, which entryTexts() words later, when such a row
 * is shown. Whoever keeps the rows must therefore keep the desk too. The current time comes in
 * with DeskState, so nothing here reads a clock.
 */
#include "screens/home/home_tabs.h"

#include "api/text_form.h"

#include <QStringList>

namespace tavero::screens {
namespace {

const QString separator = QStringLiteral(" \u00B7 ");

// The text of member `key` only when it is a JSON text (the top bar shows names, nothing else).
QString nameText(const Json *object, const char *key, const QString &fallback) {
    if (!object) return fallback;
    const Json *value = member(*object, key);
    // A name that is not a JSON string, such as the number 42, gives the fallback rather than
    // "42".
    return value && value->is_string() ? textForm(*value) : fallback;
}

QString syncLine(const DeskState &desk) {
    QStringList parts;
    if (const Json *day = member(desk.desk.stats(), "day")) parts << textForm(*day);
    if (desk.lastSyncedAt) parts << QStringLiteral("Synced ") + ago(*desk.lastSyncedAt, desk.now);
    // A day with an empty text would otherwise leave a stray separator before "Synced". With
    // neither part left, the line is empty but its row stays.
    parts.removeAll(QString());
    return parts.join(separator);
}

// `kind` has to be one whose texts include Title, which DayHeading and Heading both do; for
// another kind RowTexts::set() asserts or drops the title.
HomeRow heading(QString title, HomeRow::Kind kind = HomeRow::Kind::Heading) {
    return RowTexts(kind).set(RowText::Title, std::move(title));
}

QString countedHeading(const char *word, std::size_t count) {
    return QString::fromUtf8(word) + QStringLiteral(" (") + QString::number(count) + QLatin1Char(')');
}

// The rows of a list's bills or tickets, made in place at the end of `rows` (100,000 of them
// in a build). Each holds only its entry's text, worded when it is shown.
void addEntryRows(std::vector<HomeRow> &rows, HomeRow::Kind kind, const DeskDocument &desk, DeskDocument::List list) {
    // The view is stored as a pointer and a length, with no copy of the characters, so these rows
    // dangle once `desk` is gone.
    desk.forEachObjectEntry(list, [&rows, kind](std::string_view entry) { rows.emplace_back(kind, entry); });
}

// The figure in the stats wins and the list's length only stands in for it. With openOrders at 12
// and 10 bills in the list, Home shows 12 while the Orders heading says "Open bills (10)".
QString countText(const Json &stats, const char *key, std::size_t listLength) {
    return memberText(stats, key, QString::number(listLength));
}

} // namespace

DayFigures dayFigures(const Json &stats, std::size_t orderCount, std::size_t ticketCount) {
    return {
        memberText(stats, "salesTodayLabel", QStringLiteral("₹0")),
        memberText(stats, "billsToday", QStringLiteral("0")),
        countText(stats, "openOrders", orderCount),
        countText(stats, "kitchenTickets", ticketCount),
    };
}

// Lines of {qty 2, name "Naan"} and {name "Dal"} give "2× Naan, 1× Dal": a missing quantity counts
// as one. Elements that are not objects are skipped, and a ticket without an array of lines gives
// an empty text.
QString kitchenItemsText(const Json &ticket) {
    const Json *lines = member(ticket, "lines");
    if (!lines || !lines->is_array()) return {};
    QStringList parts;
    for (const Json &line : *lines) {
        if (!line.is_object()) continue;
        parts << memberText(line, "qty", QStringLiteral("1")) + QStringLiteral("\u00D7 ") + memberText(line, "name");
    }
    return parts.join(QStringLiteral(", "));
}

// Each text set here must be listed for its kind in textsOf(), or set() ignores it. Kinds other
// than Order and Ticket come back with their texts empty.
RowTexts entryTexts(RowKind kind, const Json &entry) {
    RowTexts texts(kind);
    if (kind == RowKind::Order) {
        texts.set(RowText::Title, memberText(entry, "table", QStringLiteral("Order")))
            .set(RowText::Subtitle,
                 memberText(entry, "status") + separator + memberText(entry, "channel", QStringLiteral("desk")))
            .set(RowText::Amount, memberText(entry, "totalLabel", QStringLiteral("₹0")));
    } else if (kind == RowKind::Ticket) {
        // The capitals are applied after the fallback, so a ticket without a status shows "NEW".
        texts.set(RowText::Title, memberText(entry, "table", QStringLiteral("Kitchen")))
            .set(RowText::Badge, memberText(entry, "status", QStringLiteral("new")).toUpper())
            .set(RowText::Text, kitchenItemsText(entry));
    }
    return texts;
}

QString ago(const QDateTime &time, const QDateTime &now) {
    // Whole microseconds from `time` to `now`; each step truncates toward zero, and a time
    // ahead of the clock counts as "just now".
    const qint64 micros = time.msecsTo(now) * 1000;
    // 59 seconds gives 0 minutes and so "just now"; 90 minutes fails the test below 60 and becomes
    // "1h ago"; 47 hours becomes "1d ago". A negative difference gives zero or less and ends at
    // the first test.
    const qint64 minutes = micros / 60'000'000;
    if (minutes < 1) return QStringLiteral("just now");
    if (minutes < 60) return QString::number(minutes) + QStringLiteral("m ago");
    const qint64 hours = micros / 3'600'000'000;
    if (hours < 24) return QString::number(hours) + QStringLiteral("h ago");
    return QString::number(micros / 86'400'000'000) + QStringLiteral("d ago");
}

HomeRow infoCard(QString title, QString text) {
    return RowTexts(RowKind::InfoCard).set(RowText::Title, std::move(title)).set(RowText::Text, std::move(text));
}

StatCard statCard(QString label, QString value) { return {std::move(label), std::move(value)}; }

HomeRow statPair(StatCard left, StatCard right) {
    return RowTexts(RowKind::StatPair)
        .set(RowText::Label, std::move(left.label))
        .set(RowText::Value, std::move(left.value))
        .set(RowText::SecondLabel, std::move(right.label))
        .set(RowText::SecondValue, std::move(right.value));
}

// Adds the same five kinds of row in the same order on every build, so with the banner unchanged
// HomeRowsModel::update() changes rows in place and their delegates stay.
void homeCards(const DeskState &desk, std::vector<HomeRow> &rows) {
    const DayFigures figures = dayFigures(desk.desk.stats(), desk.desk.objectEntryCount(DeskDocument::List::Orders),
                                          desk.desk.objectEntryCount(DeskDocument::List::Kitchen));

    rows.push_back(heading(QStringLiteral("Today"), HomeRow::Kind::DayHeading));
    rows.emplace_back(RowTexts(RowKind::SyncLine).set(RowText::Text, syncLine(desk)));
    rows.push_back(
        statPair(statCard(QStringLiteral("Sales"), figures.sales), statCard(QStringLiteral("Bills"), figures.bills)));
    rows.push_back(statPair(statCard(QStringLiteral("Open orders"), figures.openOrders),
                            statCard(QStringLiteral("Kitchen"), figures.kitchenTickets)));
    rows.push_back(infoCard(
        QStringLiteral("Local desk cache"),
        desk.online ? QStringLiteral("Live data is saved on this device. If the network drops, Home, Orders, and "
                                     "Kitchen keep showing the last sync.")
                    : QStringLiteral("You are offline. Showing the last saved desk from this device. Pull to "
                                     "refresh when you are back online.")));
}

void ordersList(const DeskState &desk, std::vector<HomeRow> &rows) {
    const std::size_t count = desk.desk.objectEntryCount(DeskDocument::List::Orders);
    if (count == 0) {
        rows.push_back(infoCard(
            QStringLiteral("Orders"),
            desk.online ? QStringLiteral("No open bills right now. Pull to refresh when tables get busy.")
                        : QStringLiteral("No cached open bills yet. Connect once to sync orders onto this device.")));
        return;
    }
    // Room for a banner already in the list, the heading and every bill, so that adding 100,000
    // rows does not regrow the vector and move them repeatedly.
    rows.reserve(rows.size() + count + 1);
    rows.push_back(heading(countedHeading("Open bills", count)));
    addEntryRows(rows, HomeRow::Kind::Order, desk.desk, DeskDocument::List::Orders);
}

void kitchenList(const DeskState &desk, std::vector<HomeRow> &rows) {
    const std::size_t count = desk.desk.objectEntryCount(DeskDocument::List::Kitchen);
    if (count == 0) {
        rows.push_back(infoCard(
            QStringLiteral("Kitchen"),
            desk.online
                ? QStringLiteral("No active kitchen tickets. New KOTs show up here after sync.")
                : QStringLiteral("No cached kitchen tickets yet. Sync once online to keep them available offline.")));
        return;
    }
    rows.reserve(rows.size() + count + 1);
    rows.push_back(heading(countedHeading("Kitchen", count)));
    addEntryRows(rows, HomeRow::Kind::Ticket, desk.desk, DeskDocument::List::Kitchen);
}

// A null venue is read as an empty object, so the card still appears, titled "Restaurant" and
// holding just the closing sentence.
void more(const DeskState &desk, std::vector<HomeRow> &rows) {
    static const Json noVenue = Json::object();
    const Json &venue = desk.venue ? *desk.venue : noVenue;
    QStringList lines;
    if (const Json *slug = member(venue, "slug")) lines << QStringLiteral("Slug: ") + textForm(*slug);
    if (const Json *product = member(venue, "product")) lines << QStringLiteral("Product: ") + textForm(*product);
    // The plan line needs a real boolean; any other type leaves the line out instead of counting
    // as open or closed.
    if (const Json *plan = member(venue, "planOpen"); plan && plan->is_boolean())
        lines << (plan->get<bool>() ? QStringLiteral("Plan: open") : QStringLiteral("Plan: renew on the web desk"));
    lines << QStringLiteral("Menu, staff, and billing stay on the Tavero web desk. This app is the daily floor desk "
                            "with local cache.");
    rows.push_back(infoCard(memberText(venue, "name", QStringLiteral("Restaurant")), lines.join(QLatin1Char('\n'))));
}

std::vector<HomeRow> bodyRows(Tab tab, const DeskState &desk, const QString &error) {
    std::vector<HomeRow> rows;
    if (!error.isEmpty()) rows.emplace_back(RowTexts(RowKind::Banner).set(RowText::Text, error));
    // HomeScreenState::bodyUpToDate() skips the build for tabs other than Home when the desk,
    // venue, online flag and error are unchanged. A builder for those tabs that also used `now` or
    // `lastSyncedAt` would show stale text until that check covered them.
    switch (tab) {
    case Tab::Home:
        homeCards(desk, rows);
        break;
    case Tab::Orders:
        ordersList(desk, rows);
        break;
    case Tab::Kitchen:
        kitchenList(desk, rows);
        break;
    case Tab::More:
        more(desk, rows);
        break;
    }
    return rows;
}

// The fallback equals the initial title in HomeScreenState, so a first build without a venue does
// not report a changed title.
QString venueTitle(const Json *venue) { return nameText(venue, "name", QStringLiteral("Tavero")); }

QString userLine(const Json *user) { return nameText(user, "name", QString()); }

QString statusLabel(bool online) { return online ? QStringLiteral("Online") : QStringLiteral("Offline \u00B7 cached"); }

} // namespace tavero::screens
