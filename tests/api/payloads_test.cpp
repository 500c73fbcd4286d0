#include "core/failures.h"
#include "api/payloads.h"

#include <gtest/gtest.h>

namespace tavero::payloads {
namespace {

Json parse(const char *text) { return Json::parse(text); }

TEST(StatsViewTest, PicksTheStatsObjectOrTheDocument) {
    const Json nested = parse(R"({"stats":{"orders":[{"table":"T1"}]},"orders":[{"table":"top"}]})");
    EXPECT_EQ(&statsView(&nested), &nested["stats"]);
    EXPECT_EQ(objectEntries(statsView(&nested), "orders").front()["table"], "T1");

    for (const char *flat : {R"({"orders":[{"table":"T2"}]})", R"({"stats":[1],"orders":[{"table":"T2"}]})",
                             R"({"stats":5,"orders":[{"table":"T2"}]})", R"({"stats":null,"orders":[{"table":"T2"}]})"}) {
        const Json dashboard = parse(flat);
        EXPECT_EQ(&statsView(&dashboard), &dashboard) << flat;
    }
    EXPECT_TRUE(statsView(nullptr).empty());
}

TEST(ObjectEntriesTest, KeepsOnlyObjectsInOrder) {
    const Json stats = parse(R"({"orders":[3,{"table":"A"},"x",null,[1],{"table":"B"}],"kitchen":{"table":"K"}})");
    const std::vector<Json> orders = objectEntries(stats, "orders");
    ASSERT_EQ(orders.size(), 2u);
    EXPECT_EQ(orders[0]["table"], "A");
    EXPECT_EQ(orders[1]["table"], "B");
    EXPECT_TRUE(objectEntries(stats, "kitchen").empty());
    EXPECT_TRUE(objectEntries(stats, "missing").empty());
}

TEST(DayFiguresTest, ServiceCountsWinOverListLengths) {
    const DayFigures sent = dayFigures(parse(R"({"salesTodayLabel":"₹12,400","billsToday":12.0,"openOrders":7,"kitchenTickets":0})"), 2, 3);
    EXPECT_EQ(sent.sales, QStringLiteral("₹12,400"));
    EXPECT_EQ(sent.bills, QStringLiteral("12.0"));
    EXPECT_EQ(sent.openOrders, QStringLiteral("7"));
    EXPECT_EQ(sent.kitchenTickets, QStringLiteral("0"));

    const DayFigures defaults = dayFigures(parse(R"({"billsToday":null})"), 2, 3);
    EXPECT_EQ(defaults.sales, QStringLiteral("₹0"));
    EXPECT_EQ(defaults.bills, QStringLiteral("0"));
    EXPECT_EQ(defaults.openOrders, QStringLiteral("2"));
    EXPECT_EQ(defaults.kitchenTickets, QStringLiteral("3"));
}

TEST(OrderEntryViewTest, DefaultsAndTextForms) {
    const OrderEntryView bare = orderEntryView(parse(R"({"table":7})"));
    EXPECT_EQ(bare.title, QStringLiteral("7"));
    EXPECT_EQ(bare.subtitle, QStringLiteral(" · desk"));
    EXPECT_EQ(bare.amount, QStringLiteral("₹0"));

    const OrderEntryView full = orderEntryView(
        parse(R"({"table":"T4","status":"open","channel":"dine-in","totalLabel":"₹1,240"})"));
    EXPECT_EQ(full.title, QStringLiteral("T4"));
    EXPECT_EQ(full.subtitle, QStringLiteral("open · dine-in"));
    EXPECT_EQ(full.amount, QStringLiteral("₹1,240"));
    EXPECT_EQ(orderEntryView(Json::object()).title, QStringLiteral("Order"));
}

struct KitchenCase {
    const char *ticket;
    const char *title;
    const char *badge;
    const char *items;
};

class KitchenTicketViewTest : public ::testing::TestWithParam<KitchenCase> {};

TEST_P(KitchenTicketViewTest, Reads) {
    const auto &[ticket, title, badge, items] = GetParam();
    const KitchenTicketView view = kitchenTicketView(Json::parse(ticket));
    EXPECT_EQ(view.title, QString::fromUtf8(title)) << ticket;
    EXPECT_EQ(view.badge, QString::fromUtf8(badge)) << ticket;
    EXPECT_EQ(view.items, QString::fromUtf8(items)) << ticket;
}

INSTANTIATE_TEST_SUITE_P(Tickets, KitchenTicketViewTest, ::testing::Values(
    KitchenCase{R"({})", "Kitchen", "NEW", ""},
    KitchenCase{R"({"table":"T2","status":"preparing","lines":[{"qty":2,"name":"Paneer Tikka"},{"qty":1,"name":"Jeera Rice"}]})",
                "T2", "PREPARING", "2× Paneer Tikka, 1× Jeera Rice"},
    KitchenCase{R"({"lines":[{"name":"Dal"}]})", "Kitchen", "NEW", "1× Dal"},
    KitchenCase{R"({"lines":[{"qty":2.0}]})", "Kitchen", "NEW", "2.0× "},
    KitchenCase{R"({"lines":[{}]})", "Kitchen", "NEW", "1× "},
    KitchenCase{R"({"lines":["2 Dal",{"qty":3,"name":"Naan"},5]})", "Kitchen", "NEW", "3× Naan"},
    KitchenCase{R"({"lines":"2 Dal"})", "Kitchen", "NEW", ""},
    KitchenCase{R"({"lines":[]})", "Kitchen", "NEW", ""},
    KitchenCase{R"({"table":12,"status":null})", "12", "NEW", ""}));

TEST(ReplyMembersTest, TypeRules) {
    EXPECT_FALSE(optionalObject(parse(R"({"user":null})"), "user").has_value());
    EXPECT_EQ((*optionalObject(parse(R"({"user":{"name":"A"}})"), "user"))["name"], "A");
    EXPECT_THROW((void)optionalObject(parse(R"({"user":"A"})"), "user"), TypeFailure);
    EXPECT_THROW((void)optionalText(parse(R"({"token":5})"), "token"), TypeFailure);
    // The texts a user may read on the start-up or refresh failure line.
    const auto failureText = [](auto read) -> std::string {
        try {
            read();
        } catch (const TypeFailure &e) {
            return e.what();
        }
        return "no failure";
    };
    EXPECT_EQ(failureText([] { (void)optionalObject(parse(R"({"user":5})"), "user"); }),
              "The reply's \"user\" is a number, not an object.");
    EXPECT_EQ(failureText([] { (void)optionalObject(parse(R"({"venue":[]})"), "venue"); }),
              "The reply's \"venue\" is an array, not an object.");
    EXPECT_EQ(failureText([] { (void)optionalText(parse(R"({"token":false})"), "token"); }),
              "The reply's \"token\" is false, not a text.");
    EXPECT_EQ(*optionalText(parse(R"({"token":""})"), "token"), QString());

    EXPECT_TRUE(hasTokenText(parse(R"({"token":""})")));
    EXPECT_FALSE(hasTokenText(parse(R"({"token":5})")));
    EXPECT_FALSE(hasTokenText(parse(R"({"token":null})")));
}

} // namespace
} // namespace tavero::payloads
