#pragma once

#include "core/json.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tavero::screens {

// The kinds of row. They have a namespace of their own so that QML reads them as an enum
// (HomeRowKind.Order, ...): the body's delegate chooser picks a delegate type by it.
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

// One entry of the home screen's scrolling body. The body is a flat list of these, so one
// virtualised list shows every tab: only the rows in view get a delegate.
//
// A bill or a ticket row holds only its entry of the desk document; its texts are read
// from the entry when the row is shown (see shown()). A desk may hold 100,000 bills: the
// rows then cost a pointer each to build, and the list reads the few that are in view.
struct HomeRow {
    using Kind = home_row_kind::Kind;

    Kind kind = Kind::Heading;
    // Order, Ticket: the entry of the desk document (whoever holds the rows keeps the
    // document alive). Texts below are then filled only by shown().
    const Json *entry = nullptr;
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

    // Rows are equal when they show the same: entry rows by their entries' contents.
    friend bool operator==(const HomeRow &a, const HomeRow &b) {
        if (a.kind != b.kind) return false;
        if (a.entry || b.entry) return a.entry && b.entry && (a.entry == b.entry || *a.entry == *b.entry);
        return a.title == b.title && a.subtitle == b.subtitle && a.text == b.text && a.amount == b.amount &&
               a.badge == b.badge && a.label == b.label && a.value == b.value && a.secondLabel == b.secondLabel &&
               a.secondValue == b.secondValue;
    }
};

// The row with every text it shows filled in: a bill's or a ticket's read from its entry.
[[nodiscard]] HomeRow shown(const HomeRow &row);

} // namespace tavero::screens
