#pragma once

#include "core/app_export.h"

#include "core/json.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>

namespace tavero::screens {

// The kinds of rows of the home screen's body. They have a namespace of their own so that
// QML reads them as an enum (HomeRowKind.Order, ...): the body's delegate chooser picks a
// delegate type by it.
namespace home_row_kind {
Q_NAMESPACE
QML_NAMED_ELEMENT(HomeRowKind)

enum class Kind {
    Banner,     // the session's error text
    DayHeading, // "Today", the large heading of the Home tab
    Heading,    // the counted headings: "Open bills (3)", "Kitchen (2)"
    SyncLine,   // the grey line under "Today"
    StatPair,   // two stat panels side by side
    InfoCard,   // a white panel: title above a grey text
    Order,      // one open bill
    Ticket,     // one kitchen ticket
};
Q_ENUM_NS(Kind)
} // namespace home_row_kind
using RowKind = home_row_kind::Kind;

// A row with every text it shows: what the list's delegates read (see shown()).
struct ShownRow {
    using Kind = RowKind;
    Kind kind = Kind::Heading;
    QString title;    // DayHeading, Heading, InfoCard, Order, Ticket
    QString subtitle; // Order: "status · channel"
    QString text;     // Banner, SyncLine, InfoCard body, Ticket items line
    QString amount;   // Order: the "totalLabel"
    QString badge;    // Ticket: the status mark in capitals
    // StatPair: the left and the right panel.
    QString label;
    QString value;
    QString secondLabel;
    QString secondValue;

    // The texts alone, whatever the kind.
    [[nodiscard]] bool sameTexts(const ShownRow &other) const {
        return title == other.title && subtitle == other.subtitle && text == other.text && amount == other.amount &&
               badge == other.badge && label == other.label && value == other.value &&
               secondLabel == other.secondLabel && secondValue == other.secondValue;
    }
};

// One entry of the home screen's scrolling body. The body is a flat list of these, so one
// virtualised list shows every tab: only the rows in view get a delegate.
//
// A bill or a ticket row holds only its entry of the desk document; its texts are read
// from the entry when the row is shown (see shown()). Any other row holds its texts,
// made once and shared by its copies. A row is 32 bytes: a desk may hold 100,000 bills,
// and a build and the merge after it each pass over all of their rows.
struct HomeRow {
    using Kind = RowKind;

    HomeRow() = default;
    // A row of these texts (of their kind), without an entry. Not explicit: such rows are
    // written as their texts.
    HomeRow(ShownRow texts) : kind(texts.kind), texts(std::make_shared<const ShownRow>(std::move(texts))) {}

    Kind kind = Kind::Heading;
    // Order, Ticket: the entry of the desk document (whoever holds the rows keeps the
    // document alive).
    const Json *entry = nullptr;
    // Without an entry: the texts shown; none for a row with no texts.
    std::shared_ptr<const ShownRow> texts;

    // Rows are equal when they show the same: entry rows by their entries' contents.
    friend bool operator==(const HomeRow &a, const HomeRow &b) {
        if (a.kind != b.kind) return false;
        if (a.entry || b.entry) return a.entry && b.entry && (a.entry == b.entry || *a.entry == *b.entry);
        if (a.texts == b.texts) return true;
        static const ShownRow none;
        return (a.texts ? *a.texts : none).sameTexts(b.texts ? *b.texts : none);
    }
};

// The row with every text it shows: a bill's or a ticket's read from its entry.
[[nodiscard]] TAVERO_APP_EXPORT ShownRow shown(const HomeRow &row);

} // namespace tavero::screens
