#pragma once

#include "core/app_export.h"

#include "core/json.h"
#include "core/json_text.h"

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <array>
#include <bit>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string_view>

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

// The texts a row can show. Each is one role of the body's list model, which QML reads by
// the name at the same place in rowTextNames.
enum class RowText : std::uint8_t { Title, Subtitle, Text, Amount, Badge, Label, Value, SecondLabel, SecondValue };
inline constexpr std::array<const char *, 9> rowTextNames{
    "title", "subtitle", "text", "amount", "badge", "label", "value", "secondLabel", "secondValue",
};
static_assert(static_cast<std::size_t>(RowText::SecondValue) + 1 == rowTextNames.size(), "every text has its name");

// A set of row texts.
class RowTextSet {
public:
    constexpr RowTextSet(std::initializer_list<RowText> texts) {
        for (const RowText text : texts)
            m_bits |= bit(text);
    }
    [[nodiscard]] constexpr bool contains(RowText text) const { return (m_bits & bit(text)) != 0; }
    [[nodiscard]] constexpr int size() const { return std::popcount(m_bits); }
    // The place of `text` among the set's texts in RowText order.
    [[nodiscard]] constexpr int placeOf(RowText text) const { return std::popcount(m_bits & (bit(text) - 1U)); }

private:
    static constexpr unsigned bit(RowText text) { return 1U << static_cast<unsigned>(text); }
    unsigned m_bits = 0;
};

// Which texts a row of each kind shows; a row holds these and no others. How each is worded
// is home_tabs.cpp's: the row builders there and entryTexts().
constexpr RowTextSet textsOf(RowKind kind) {
    using enum RowText;
    switch (kind) {
    case RowKind::Banner:
    case RowKind::SyncLine:
        return {Text};
    case RowKind::DayHeading:
    case RowKind::Heading:
        return {Title};
    case RowKind::StatPair: // the left panel's label and value, then the right one's
        return {Label, Value, SecondLabel, SecondValue};
    case RowKind::InfoCard:
        return {Title, Text};
    case RowKind::Order: // "table"; "status · channel"; "totalLabel"
        return {Title, Subtitle, Amount};
    case RowKind::Ticket: // "table"; the status mark in capitals; the items line
        return {Title, Badge, Text};
    }
    return {};
}

// The texts of one row: those its kind shows, each empty until set. Only those are kept, so
// a row's texts take four strings at most.
class RowTexts {
public:
    static constexpr int most = 4;

    explicit RowTexts(RowKind kind) : m_kind(kind) {}

    [[nodiscard]] RowKind kind() const { return m_kind; }
    // Sets one of the texts that the row's kind shows (any other is a mistake, and ignored).
    RowTexts &set(RowText which, QString text) {
        Q_ASSERT(textsOf(m_kind).contains(which));
        if (textsOf(m_kind).contains(which)) m_texts[place(which)] = std::move(text);
        return *this;
    }
    // The text, or an empty one when the row's kind shows no such text.
    [[nodiscard]] const QString &text(RowText which) const {
        static const QString none;
        return textsOf(m_kind).contains(which) ? m_texts[place(which)] : none;
    }

    friend bool operator==(const RowTexts &, const RowTexts &) = default;

private:
    [[nodiscard]] std::size_t place(RowText which) const {
        return static_cast<std::size_t>(textsOf(m_kind).placeOf(which));
    }

    RowKind m_kind;
    std::array<QString, most> m_texts;
};
static_assert(textsOf(RowKind::StatPair).size() == RowTexts::most, "the kind with the most texts fits");

// The texts of a bill's (Order) or a ticket's (Ticket) row, worded from its entry.
[[nodiscard]] TAVERO_APP_EXPORT RowTexts entryTexts(RowKind kind, const Json &entry);

// One entry of the home screen's scrolling body. The body is a flat list of these, so one
// virtualised list shows every tab: only the rows in view get a delegate.
//
// A bill or a ticket row holds only its entry's text in the desk (DeskDocument) and words its
// texts when it is shown (a desk may hold 100,000 bills, and only the few in view are shown);
// other rows are built with their texts, shared by their copies. A row is 32 bytes: a build
// and the merge after it each pass over all of the rows.
struct HomeRow {
    using Kind = RowKind;
    HomeRow() = default;
    // A row of these texts, without an entry. Not explicit: such rows are written as their texts.
    HomeRow(RowTexts shown) : kind(shown.kind()), texts(std::make_shared<const RowTexts>(std::move(shown))) {}
    // A bill's or a ticket's row, from its entry's JSON text (whoever holds the rows keeps the
    // desk that holds the text alive).
    HomeRow(Kind kind, std::string_view entry)
        : kind(kind), entrySize(static_cast<std::uint32_t>(entry.size())), entryText(entry.data()) {}
    [[nodiscard]] bool hasEntry() const { return entryText != nullptr; }
    // Order, Ticket: the entry's JSON text.
    [[nodiscard]] std::string_view entry() const { return {entryText, entrySize}; }
    // The texts the row shows; an entry row words them from its entry.
    [[nodiscard]] RowTexts shownTexts() const {
        if (entryText) return entryTexts(kind, parseJsonText(entry()));
        return texts ? *texts : RowTexts(kind);
    }
    Kind kind = Kind::Heading;
    std::uint32_t entrySize = 0;
    const char *entryText = nullptr;
    // Without an entry: the texts shown; none for a row with no texts.
    std::shared_ptr<const RowTexts> texts;
    // Rows are equal when they show the same: entry rows by their entries' texts (a desk's
    // texts are each their value's dump, so equal values have equal texts).
    friend bool operator==(const HomeRow &a, const HomeRow &b) {
        if (a.kind != b.kind) return false;
        if (a.entryText || b.entryText) return a.entryText && b.entryText && a.entry() == b.entry();
        if (a.texts == b.texts) return true;
        const RowTexts none(a.kind);
        return (a.texts ? *a.texts : none) == (b.texts ? *b.texts : none);
    }
};
static_assert(sizeof(HomeRow) == 32, "a row stays small: a build and a merge pass over all of them");

} // namespace tavero::screens
