// What the home screen's tabs show, row by row, for small desks.
#include "screens/home/home_tabs.h"

#include "api/payloads.h"
#include "support/qt_printers.h"

#include <gtest/gtest.h>

namespace tavero::screens {
namespace {

// Serves as the screen's clock; times of a sync are counted back from it, so no test depends on
// the real time.
const QDateTime present{QDate(2026, 12, 22), QTime(19, 30, 5, 120), Qt::LocalTime};

// The card at the end of the Home tab shows one of these two texts, chosen by whether the desk is
// online. They are compared word for word, so a change of wording on the screen has to be made
// here too.
const std::string cacheOnline =
    "Live data is saved on this device. If the network drops, Home, Orders, and Kitchen keep showing the last sync.";
const std::string cacheOffline =
    "You are offline. Showing the last saved desk from this device. Pull to refresh when you are back online.";
// Ends the body of the More tab's card. It follows the venue's lines after a line break, or stands
// alone when there are none.
const std::string closingNote =
    "Menu, staff, and billing stay on the Tavero web desk. This app is the daily floor desk with local cache.";

// A row as compact JSON, so a whole tab reads as one line of expectations.
Json describe(const HomeRow &entryOrRow) {
    // Rows for orders and tickets can point into a desk document where others carry their own
    // texts; shownTexts() gives the texts to show, so the cases below need not tell them apart.
    const RowTexts &row = entryOrRow.shownTexts();
    const auto s = [&row](RowText text) { return row.text(text).toStdString(); };
    using enum RowText;
    // Only the fields listed for a kind reach the result. A text set in another field of that row
    // would not fail a test here.
    switch (row.kind()) {
    case HomeRow::Kind::Banner:
        return {{"banner", s(Text)}};
    case HomeRow::Kind::DayHeading:
        return {{"day", s(Title)}};
    case HomeRow::Kind::Heading:
        return {{"heading", s(Title)}};
    case HomeRow::Kind::SyncLine:
        return {{"sync", s(Text)}};
    case HomeRow::Kind::StatPair:
        // Four plain strings in braces become a JSON array, while the pair around them, which
        // starts with a key, becomes an object: {"stats":["Sales","₹0","Bills","0"]}.
        return {{"stats", {s(Label), s(Value), s(SecondLabel), s(SecondValue)}}};
    case HomeRow::Kind::InfoCard:
        return {{"info", {s(Title), s(Text)}}};
    case HomeRow::Kind::Order:
        return {{"order", {s(Title), s(Subtitle), s(Amount)}}};
    case HomeRow::Kind::Ticket:
        return {{"ticket", {s(Title), s(Badge), s(Text)}}};
    }
    // Reached only by a kind that has no case above. Without a default, compilers can warn when a
    // new kind is not handled.
    return nullptr;
}

Json describe(const std::vector<HomeRow> &rows) {
    // Starts as an array so that no rows read as "[]" and not as "null".
    Json all = Json::array();
    for (const HomeRow &row : rows)
        all.push_back(describe(row));
    return all;
}

// Filled by position in the tests, as in Desk{dashboard, venue, online, seconds}, so the order of
// the first four fields matters.
struct Desk {
    Json dashboard = nullptr; // null: nothing synced or cached
    Json venue = nullptr;
    bool online = true;
    std::optional<qint64> syncedSecondsAgo; // negative: ahead of the clock

    // Mutable so that rows() can stay const. It only grows, and the rows handed out are good for
    // as long as this Desk lives.
    mutable std::vector<DeskPtr> held; // the desks that the rows given out point into

    [[nodiscard]] std::vector<HomeRow> rows(Tab tab, const QString &error = {}) const {
        // Every call builds a new document, an empty object when the dashboard is null. Growing
        // the vector moves the pointers but not the documents, so rows from earlier calls still
        // point to the right place.
        held.push_back(std::make_shared<const DeskDocument>(dashboard.is_null() ? Json::object() : dashboard));
        // The age is subtracted from the clock: 300 gives a sync five minutes before `present`,
        // and -300 one five minutes after it. No value means the desk was never synced.
        const DeskState state{
            *held.back(), venue.is_null() ? nullptr : &venue,
            online,       syncedSecondsAgo ? std::optional(present.addSecs(-*syncedSecondsAgo)) : std::nullopt,
            present,
        };
        return bodyRows(tab, state, error);
    }
};

// One tab of one desk, with the rows it has to show in the form describe() gives them.
struct TabCase {
    const char *name;
    Tab tab;
    const char *dashboard; // JSON, or "null"
    bool online;
    std::optional<qint64> syncedSecondsAgo;
    Json expected;
};

class TabRowsTest : public ::testing::TestWithParam<TabCase> {};

TEST_P(TabRowsTest, Shows) {
    const TabCase &c = GetParam();
    const Desk desk{Json::parse(c.dashboard), nullptr, c.online, c.syncedSecondsAgo};
    // Compared as text, so a failure prints the whole tab on one line and 12 stays different from
    // 12.0.
    EXPECT_EQ(describe(desk.rows(c.tab)).dump(), c.expected.dump());
}

// The five rows the Home tab has whatever the desk holds. The figures come in the order sales,
// bills, open orders, kitchen, and two of them share a row.
Json homeTab(const std::string &sync, std::array<const char *, 4> figures, const std::string &cacheText) {
    return {{{"day", "Today"}},
            {{"sync", sync}},
            {{"stats", {"Sales", figures[0], "Bills", figures[1]}}},
            {{"stats", {"Open orders", figures[2], "Kitchen", figures[3]}}},
            {{"info", {"Local desk cache", cacheText}}}};
}

// The count that was sent contradicts the list: Home must show the sent 0, while the heading of
// the Orders tab counts the three listed bills.
const char *const threeOrdersCountedZero =
    R"({"stats":{"openOrders":0,"orders":[{"table":"T1"},{"table":"T2"},{"table":"T3"}]}})";

// Figures come from "stats" when it is an object, otherwise from the document itself, as with
// "stats":[1]. Entries that are not objects are neither shown nor counted: of five orders in
// NonObjectEntriesSkipped two remain, hence "Open bills (2)". An empty object still counts, so
// Kitchen reads 5 with defaults for the second ticket. Numbers keep the form they were sent in,
// 12.0 as "12.0". T7's lines {}, {"name":"Dal"} and {"qty":2.0} give "1× ", "1× Dal" and "2.0× ",
// joined by commas.
INSTANTIATE_TEST_SUITE_P(
    Desks, TabRowsTest,
    ::testing::Values(
        TabCase{"EmptyDeskOnline", Tab::Home, "null", true, std::nullopt,
                homeTab("", {"₹0", "0", "0", "0"}, cacheOnline)},
        TabCase{"EmptyDeskOffline", Tab::Home, "null", false, std::nullopt,
                homeTab("", {"₹0", "0", "0", "0"}, cacheOffline)},
        TabCase{"NoOrdersOnline",
                Tab::Orders,
                "null",
                true,
                std::nullopt,
                {{{"info", {"Orders", "No open bills right now. Pull to refresh when tables get busy."}}}}},
        TabCase{"NoOrdersOffline",
                Tab::Orders,
                "null",
                false,
                std::nullopt,
                {{{"info", {"Orders", "No cached open bills yet. Connect once to sync orders onto this device."}}}}},
        TabCase{"NoTicketsOnline",
                Tab::Kitchen,
                "null",
                true,
                std::nullopt,
                {{{"info", {"Kitchen", "No active kitchen tickets. New KOTs show up here after sync."}}}}},
        TabCase{"NoTicketsOffline",
                Tab::Kitchen,
                "null",
                false,
                std::nullopt,
                {{{"info",
                   {"Kitchen", "No cached kitchen tickets yet. Sync once online to keep them available offline."}}}}},
        TabCase{"DayAndSync", Tab::Home, R"({"day":"Tue, 22 Dec","salesTodayLabel":"₹1,24,580","billsToday":86})", true,
                300, homeTab("Tue, 22 Dec · Synced 5m ago", {"₹1,24,580", "86", "0", "0"}, cacheOnline)},
        TabCase{"EmptyDayIsDropped", Tab::Home, R"({"day":""})", true, 300,
                homeTab("Synced 5m ago", {"₹0", "0", "0", "0"}, cacheOnline)},
        TabCase{"DayWithoutSync", Tab::Home, R"({"day":22})", true, std::nullopt,
                homeTab("22", {"₹0", "0", "0", "0"}, cacheOnline)},
        TabCase{"RealAndWholeBills", Tab::Home, R"({"billsToday":12.0,"openOrders":12})", true, std::nullopt,
                homeTab("", {"₹0", "12.0", "12", "0"}, cacheOnline)},
        TabCase{"StatsObjectWinsOverTopLevel", Tab::Home,
                R"({"billsToday":9,"orders":[{},{}],"stats":{"billsToday":5,"orders":[{}],"kitchen":[{},{},{}]}})",
                true, std::nullopt, homeTab("", {"₹0", "5", "1", "3"}, cacheOnline)},
        TabCase{"StatsArrayReadsTheDocument", Tab::Home, R"({"stats":[1],"billsToday":9,"orders":[{},{}]})", true,
                std::nullopt, homeTab("", {"₹0", "9", "2", "0"}, cacheOnline)},
        TabCase{"SentCountsWinOnHome", Tab::Home, threeOrdersCountedZero, true, std::nullopt,
                homeTab("", {"₹0", "0", "0", "0"}, cacheOnline)},
        TabCase{"ListedCountsInTheHeading",
                Tab::Orders,
                threeOrdersCountedZero,
                true,
                std::nullopt,
                {{{"heading", "Open bills (3)"}},
                 {{"order", {"T1", " · desk", "₹0"}}},
                 {{"order", {"T2", " · desk", "₹0"}}},
                 {{"order", {"T3", " · desk", "₹0"}}}}},
        TabCase{
            "NonObjectEntriesSkipped",
            Tab::Orders,
            R"({"orders":["T9",{"table":7},3,null,{"table":"T2","status":"billed","channel":"swiggy","totalLabel":"₹4,785"}]})",
            false,
            std::nullopt,
            {{{"heading", "Open bills (2)"}},
             {{"order", {"7", " · desk", "₹0"}}},
             {{"order", {"T2", "billed · swiggy", "₹4,785"}}}}},
        TabCase{"NonObjectEntriesNotCounted", Tab::Home, R"({"orders":["T9",{"table":7}],"kitchen":[[],{}]})", true,
                std::nullopt, homeTab("", {"₹0", "0", "1", "1"}, cacheOnline)},
        TabCase{"Tickets",
                Tab::Kitchen,
                R"({"kitchen":[
                {"table":"T4","status":"preparing","lines":[{"qty":2,"name":"Paneer Tikka"},"skip",{"qty":1,"name":"Jeera Rice"}]},
                {},
                {"table":"T5","lines":[]},
                {"table":"T6","status":"ready","lines":"2× Dal"},
                {"table":"T7","lines":[{},{"name":"Dal"},{"qty":2.0}]}]})",
                true,
                std::nullopt,
                {{{"heading", "Kitchen (5)"}},
                 {{"ticket", {"T4", "PREPARING", "2× Paneer Tikka, 1× Jeera Rice"}}},
                 {{"ticket", {"Kitchen", "NEW", ""}}},
                 {{"ticket", {"T5", "NEW", ""}}},
                 {{"ticket", {"T6", "READY", ""}}},
                 {{"ticket", {"T7", "NEW", "1× , 1× Dal, 2.0× "}}}}}),
    [](const auto &info) { return std::string(info.param.name); });

// The expected value is a pair of title and body, without the "info" key that the test puts around
// it.
struct VenueCase {
    const char *name;
    const char *venue; // JSON, or "null"
    Json expected;     // title, body
};

class MoreTabTest : public ::testing::TestWithParam<VenueCase> {};

TEST_P(MoreTabTest, Shows) {
    const VenueCase &c = GetParam();
    // The dashboard is null on purpose: the More tab is filled from the venue alone.
    const Desk desk{nullptr, Json::parse(c.venue)};
    EXPECT_EQ(describe(desk.rows(Tab::More)).dump(), Json::array({{{"info", c.expected}}}).dump());
}

// Each venue field that is missing or null drops its whole line, and the rest keep the order slug,
// product, plan. Numbers are taken as text, so the name 7 reads "7" and the product 2.5 reads
// "Product: 2.5". The plan line needs a real true or false: the text "true" gives none. Without a
// name the title is "Restaurant".
INSTANTIATE_TEST_SUITE_P(
    Venues, MoreTabTest,
    ::testing::Values(
        VenueCase{"NoVenue", "null", {"Restaurant", closingNote}},
        VenueCase{"NoName", R"({"slug":null})", {"Restaurant", closingNote}},
        VenueCase{"Everything",
                  R"({"name":"Saffron Table","slug":"saffron-table","product":"Tavero POS","planOpen":true})",
                  {"Saffron Table", "Slug: saffron-table\nProduct: Tavero POS\nPlan: open\n" + closingNote}},
        VenueCase{"PlanClosed",
                  R"({"name":7,"planOpen":false,"product":2.5})",
                  {"7", "Product: 2.5\nPlan: renew on the web desk\n" + closingNote}},
        VenueCase{"PlanAsText", R"({"name":"Udupi Corner","planOpen":"true"})", {"Udupi Corner", closingNote}}),
    [](const auto &info) { return std::string(info.param.name); });

// Checks on each tab that an error text adds exactly one row in front and alters nothing behind
// it.
TEST(BannerTest, LeadsEveryTabOnlyWhenThereIsAText) {
    const Desk desk{Json::parse(threeOrdersCountedZero)};
    for (Tab tab : {Tab::Home, Tab::Orders, Tab::Kitchen, Tab::More}) {
        const std::vector<HomeRow> plain = desk.rows(tab);
        // Reads from a second document, so the comparison with the plain rows goes by what they
        // show and not by where they point.
        std::vector<HomeRow> withBanner = desk.rows(tab, QStringLiteral("Could not reach Tavero."));
        // Stops here if the count is off, since front() and erase() below need at least one row.
        ASSERT_EQ(withBanner.size(), plain.size() + 1);
        EXPECT_EQ(describe(withBanner.front()).dump(), R"({"banner":"Could not reach Tavero."})");
        withBanner.erase(withBanner.begin());
        EXPECT_EQ(withBanner, plain);
        // A null text counts as no error, so the tab must not start with an empty banner.
        EXPECT_EQ(desk.rows(tab, QString()), plain);
    }
}

// Positive ages lie in the past and negative ones ahead of the clock. Milliseconds allow a case
// just short of a limit: minute - 1 is 59,999.
struct AgeCase {
    qint64 millisecondsAgo;
    const char *expected;
};

class AgoTest : public ::testing::TestWithParam<AgeCase> {};

TEST_P(AgoTest, Says) {
    const AgeCase &c = GetParam();
    EXPECT_EQ(ago(present.addMSecs(-c.millisecondsAgo), present), QString::fromUtf8(c.expected)) << c.millisecondsAgo;
}

// In 64 bits because 400 days are 34,560,000,000 ms, more than a 32-bit number can hold.
constexpr qint64 second = 1000, minute = 60 * second, hour = 60 * minute, day = 24 * hour;

// Ages are cut down to whole units and never rounded up: 59 minutes and 59 seconds is "59m ago",
// and 47 hours is "1d ago". The larger unit starts exactly at its limit, so one millisecond less
// than a day is still "23h ago". Days are the largest unit, and a time ahead of the clock, by
// minutes or by days, reads "just now".
INSTANTIATE_TEST_SUITE_P(Boundaries, AgoTest,
                         ::testing::Values(AgeCase{0, "just now"}, AgeCase{59 * second, "just now"},
                                           AgeCase{minute - 1, "just now"}, AgeCase{minute, "1m ago"},
                                           AgeCase{5 * minute, "5m ago"}, AgeCase{59 * minute + 59 * second, "59m ago"},
                                           AgeCase{hour, "1h ago"}, AgeCase{23 * hour + 59 * minute, "23h ago"},
                                           AgeCase{day - 1, "23h ago"}, AgeCase{day, "1d ago"},
                                           AgeCase{47 * hour, "1d ago"}, AgeCase{48 * hour, "2d ago"},
                                           AgeCase{400 * day, "400d ago"}, AgeCase{-5 * minute, "just now"},
                                           AgeCase{-3 * day, "just now"}));

TEST(TopBarTest, NamesAndStatus) {
    const Json named = Json::parse(R"({"name":"Saffron Table"})");
    // A number is no name in the top bar, unlike in the More tab, where a venue named 7 is titled
    // "7".
    const Json numbered = Json::parse(R"({"name":42})");
    const Json unnamed = Json::object();
    EXPECT_EQ(venueTitle(&named), QStringLiteral("Saffron Table"));
    EXPECT_EQ(venueTitle(nullptr), QStringLiteral("Tavero"));
    EXPECT_EQ(venueTitle(&unnamed), QStringLiteral("Tavero"));
    EXPECT_EQ(venueTitle(&numbered), QStringLiteral("Tavero")); // only a text counts as a name
    EXPECT_EQ(userLine(&named), QStringLiteral("Saffron Table"));
    // A missing name leaves the user line empty, where the venue title falls back to "Tavero".
    // QString compares null and empty as equal, so either would pass.
    EXPECT_EQ(userLine(nullptr), QString());
    EXPECT_EQ(userLine(&numbered), QString());
    EXPECT_EQ(statusLabel(true), QStringLiteral("Online"));
    EXPECT_EQ(statusLabel(false), QStringLiteral("Offline · cached"));
}

TEST(DayFiguresTest, ServiceCountsWinOverListLengths) {
    // The last two arguments are the lengths of the order and ticket lists, 2 and 3. The sent 7
    // and 0 must win over them, which shows that a sent zero is a value and not a gap.
    const DayFigures sent = dayFigures(
        Json::parse(R"({"salesTodayLabel":"₹12,400","billsToday":12.0,"openOrders":7,"kitchenTickets":0})"), 2, 3);
    EXPECT_EQ(sent.sales, QStringLiteral("₹12,400"));
    EXPECT_EQ(sent.bills, QStringLiteral("12.0"));
    EXPECT_EQ(sent.openOrders, QStringLiteral("7"));
    EXPECT_EQ(sent.kitchenTickets, QStringLiteral("0"));

    // A null is treated like a field that was not sent: bills fall back to "0". Neither count is
    // sent, so the list lengths 2 and 3 are used.
    const DayFigures defaults = dayFigures(Json::parse(R"({"billsToday":null})"), 2, 3);
    EXPECT_EQ(defaults.sales, QStringLiteral("₹0"));
    EXPECT_EQ(defaults.bills, QStringLiteral("0"));
    EXPECT_EQ(defaults.openOrders, QStringLiteral("2"));
    EXPECT_EQ(defaults.kitchenTickets, QStringLiteral("3"));
}

TEST(OrderEntryTextsTest, DefaultsAndTextForms) {
    // The parsed entry is destroyed at the end of this statement, so the texts have to hold their
    // own copies to be read below.
    const RowTexts bare = entryTexts(RowKind::Order, Json::parse(R"({"table":7})"));
    EXPECT_EQ(bare.text(RowText::Title), QStringLiteral("7"));
    // A missing status leaves nothing before the separator, which stays, and a missing channel
    // reads "desk".
    EXPECT_EQ(bare.text(RowText::Subtitle), QStringLiteral(" · desk"));
    EXPECT_EQ(bare.text(RowText::Amount), QStringLiteral("₹0"));

    const RowTexts full = entryTexts(
        RowKind::Order, Json::parse(R"({"table":"T4","status":"open","channel":"dine-in","totalLabel":"₹1,240"})"));
    EXPECT_EQ(full.text(RowText::Title), QStringLiteral("T4"));
    EXPECT_EQ(full.text(RowText::Subtitle), QStringLiteral("open · dine-in"));
    EXPECT_EQ(full.text(RowText::Amount), QStringLiteral("₹1,240"));
    // Only a missing table gives the title "Order"; the number 7 above was taken as a text.
    EXPECT_EQ(entryTexts(RowKind::Order, Json::object()).text(RowText::Title), QStringLiteral("Order"));
}

// One ticket as JSON with the three texts its row has to show; `items` is the line that lists the
// dishes.
struct KitchenCase {
    const char *ticket;
    const char *title;
    const char *badge;
    const char *items;
};

class KitchenTicketTextsTest : public ::testing::TestWithParam<KitchenCase> {};

TEST_P(KitchenTicketTextsTest, Reads) {
    // Binds the fields by position, so a change to their order in KitchenCase has to be repeated
    // here.
    const auto &[ticket, title, badge, items] = GetParam();
    const RowTexts texts = entryTexts(RowKind::Ticket, Json::parse(ticket));
    EXPECT_EQ(texts.text(RowText::Title), QString::fromUtf8(title)) << ticket;
    // The expected texts are UTF-8, as "×" takes more than one byte, so they are decoded before
    // comparing.
    EXPECT_EQ(texts.text(RowText::Badge), QString::fromUtf8(badge)) << ticket;
    EXPECT_EQ(texts.text(RowText::Text), QString::fromUtf8(items)) << ticket;
}

// A line without a quantity counts as 1, and one without a name leaves nothing after the sign: {}
// gives "1× ". Lines that are not objects are left out together with their comma, so "2 Dal",
// three Naan and 5 give just "3× Naan". If "lines" is not a list at all, the text is empty. The
// status is put in capitals, and a missing or null one reads "NEW".
INSTANTIATE_TEST_SUITE_P(
    Tickets, KitchenTicketTextsTest,
    ::testing::Values(
        KitchenCase{R"({})", "Kitchen", "NEW", ""},
        KitchenCase{
            R"({"table":"T2","status":"preparing","lines":[{"qty":2,"name":"Paneer Tikka"},{"qty":1,"name":"Jeera Rice"}]})",
            "T2", "PREPARING", "2× Paneer Tikka, 1× Jeera Rice"},
        KitchenCase{R"({"lines":[{"name":"Dal"}]})", "Kitchen", "NEW", "1× Dal"},
        KitchenCase{R"({"lines":[{"qty":2.0}]})", "Kitchen", "NEW", "2.0× "},
        KitchenCase{R"({"lines":[{}]})", "Kitchen", "NEW", "1× "},
        KitchenCase{R"({"lines":["2 Dal",{"qty":3,"name":"Naan"},5]})", "Kitchen", "NEW", "3× Naan"},
        KitchenCase{R"({"lines":"2 Dal"})", "Kitchen", "NEW", ""}, KitchenCase{R"({"lines":[]})", "Kitchen", "NEW", ""},
        KitchenCase{R"({"table":12,"status":null})", "12", "NEW", ""}));

} // namespace
} // namespace tavero::screens
