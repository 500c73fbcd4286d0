#include "api/payloads.h"

#include "core/failures.h"
#include "api/text_form.h"

#include <QStringList>

namespace tavero::payloads {
namespace {

const QString middleDotSeparator = QStringLiteral(" \u00B7 ");

QString countText(const Json &stats, const char *key, std::size_t listLength) {
    return memberText(stats, key, QString::number(listLength));
}

} // namespace

const Json &statsView(const Json *dashboard) {
    static const Json emptyObject = Json::object();
    if (!dashboard || !dashboard->is_object()) return emptyObject;
    if (const Json *stats = member(*dashboard, "stats"); stats && stats->is_object()) return *stats;
    return *dashboard;
}

std::vector<Json> objectEntries(const Json &stats, const char *key) {
    std::vector<Json> entries;
    forEachObjectEntry(stats, key, [&entries](const Json &entry) { entries.push_back(entry); });
    return entries;
}

DayFigures dayFigures(const Json &stats, std::size_t orderCount, std::size_t ticketCount) {
    return {
        memberText(stats, "salesTodayLabel", QStringLiteral("₹0")),
        memberText(stats, "billsToday", QStringLiteral("0")),
        countText(stats, "openOrders", orderCount),
        countText(stats, "kitchenTickets", ticketCount),
    };
}

OrderEntryView orderEntryView(const Json &entry) {
    return {
        memberText(entry, "table", QStringLiteral("Order")),
        memberText(entry, "status") + middleDotSeparator + memberText(entry, "channel", QStringLiteral("desk")),
        memberText(entry, "totalLabel", QStringLiteral("₹0")),
    };
}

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

KitchenTicketView kitchenTicketView(const Json &ticket) {
    return {
        memberText(ticket, "table", QStringLiteral("Kitchen")),
        memberText(ticket, "status", QStringLiteral("new")).toUpper(),
        kitchenItemsText(ticket),
    };
}

std::optional<Json> optionalObject(const Json &reply, const char *key) {
    const Json *value = member(reply, key);
    if (!value) return std::nullopt;
    if (!value->is_object())
        throw TypeFailure(std::string("The reply's \"") + key + "\" is " + kindInWords(*value) + ", not an object.");
    return *value;
}

std::optional<QString> optionalText(const Json &reply, const char *key) {
    const Json *value = member(reply, key);
    if (!value) return std::nullopt;
    if (!value->is_string())
        throw TypeFailure(std::string("The reply's \"") + key + "\" is " + kindInWords(*value) + ", not a text.");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

bool hasTokenText(const Json &reply) {
    const Json *token = member(reply, "token");
    return token && token->is_string();
}

} // namespace tavero::payloads
