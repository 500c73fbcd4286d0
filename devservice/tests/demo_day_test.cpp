/*
 * Checks the rules that the simulated restaurant day must keep as it is advanced step by step. The
 * tests read snapshots and compare neighbouring ones, matching tickets by kot and bills by number.
 * The helpers turn statuses into ordinals and a snapshot into a comparable string. No expected
 * sequence is written down, so the day's script may change as long as the rules hold.
 */
#include "demo_day.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace tavero::devservice {
namespace {

// The numbers are consecutive so that a test can ask for exactly one stage more. An unknown status
// records a failure and gives -1, and the test carries on.
int stage(const std::string &status) {
    if (status == "new") return 0;
    if (status == "preparing") return 1;
    if (status == "ready") return 2;
    ADD_FAILURE() << "unknown ticket status " << status;
    return -1;
}

int billStage(const std::string &status) {
    if (status == "open") return 0;
    if (status == "served") return 1;
    if (status == "billing") return 2;
    ADD_FAILURE() << "unknown bill status " << status;
    return -1;
}

// Compares totals, bills and tickets through one string, in list order. Bill numbers and channels
// are not part of it, so a step that changed only those would count as no change.
bool sameDesk(const DaySnapshot &a, const DaySnapshot &b) {
    auto key = [](const DaySnapshot &d) {
        std::string k = std::to_string(d.salesToday) + "/" + std::to_string(d.billsToday);
        for (const auto &bill : d.bills)
            k += "|" + bill.table + bill.status + std::to_string(bill.total);
        for (const auto &t : d.tickets)
            k += "|" + std::to_string(t.kot) + t.status;
        return k;
    };
    return key(a) == key(b);
}

TEST(DemoDay, StartsMidDayWithBillsAndTicketsUnderWay) {
    const DemoDay day;
    const auto &desk = day.snapshot();
    EXPECT_GT(desk.salesToday, 100000); // past a lakh, so the grouping shows
    EXPECT_GT(desk.billsToday, 0);
    EXPECT_FALSE(desk.bills.empty());
    EXPECT_FALSE(desk.tickets.empty());
}

TEST(DemoDay, EveryStepChangesTheDeskAndOnlyMovesForward) {
    DemoDay day;
    for (int step = 0; step < 200; ++step) {
        // This has to be a copy. A reference could show the state after advance(), and the desk
        // would then be compared with itself.
        const DaySnapshot before = day.snapshot();
        day.advance();
        const DaySnapshot &after = day.snapshot();
        ASSERT_FALSE(sameDesk(before, after)) << "step " << step;

        // Tickets advance exactly one stage; only ready tickets leave the kitchen.
        std::map<int, std::string> ticketsAfter;
        for (const auto &t : after.tickets)
            ticketsAfter[t.kot] = t.status;
        // A ready ticket must be gone after the next step: if it stayed it would need stage 3,
        // which stage() never gives. Tickets that first appear in this step are not checked here.
        for (const auto &t : before.tickets) {
            const auto it = ticketsAfter.find(t.kot);
            if (it == ticketsAfter.end())
                EXPECT_EQ(t.status, "ready");
            else
                EXPECT_EQ(stage(it->second), stage(t.status) + 1);
        }

        // Only bills at the billing stage close, and exactly their totals reach the till.
        std::map<int, const OpenBill *> billsAfter;
        // The pointers lead into the current snapshot, so the map is built afresh in each step.
        for (const auto &b : after.bills)
            billsAfter[b.number] = &b;
        std::int64_t closedTotal = 0;
        int closed = 0;
        for (const auto &b : before.bills) {
            const auto it = billsAfter.find(b.number);
            if (it == billsAfter.end()) {
                EXPECT_EQ(b.status, "billing");
                closedTotal += b.total;
                ++closed;
            } else {
                EXPECT_GE(it->second->total, b.total);
                // The result is not used; the call is there to record a failure on an unknown
                // status.
                billStage(it->second->status);
            }
        }
        // If bills of 1200 and 800 close in one step, sales must rise by exactly 2000 and the bill
        // count by 2.
        EXPECT_EQ(after.salesToday, before.salesToday + closedTotal);
        EXPECT_EQ(after.billsToday, before.billsToday + closed);

        // At most one open bill per table, and never more bills than the floor holds.
        EXPECT_LE(after.bills.size(), DemoDay::kMaxOpenBills);
        std::set<std::string> tables;
        // insert() reports false in second when the table is already in the set, which means two
        // open bills there.
        for (const auto &b : after.bills)
            EXPECT_TRUE(tables.insert(b.table).second) << b.table;
    }
}

// Two separate days advanced together must match at each step, so advance() may not depend on
// anything that differs between instances.
TEST(DemoDay, TakesTheSameCourseEveryTime) {
    DemoDay a;
    DemoDay b;
    for (int i = 0; i < 50; ++i) {
        a.advance();
        b.advance();
        ASSERT_TRUE(sameDesk(a.snapshot(), b.snapshot()));
    }
}

TEST(DemoDay, UsesAllThreeChannels) {
    DemoDay day;
    std::set<std::string> channels;
    for (int i = 0; i < 60; ++i) {
        day.advance();
        for (const auto &b : day.snapshot().bills)
            channels.insert(b.channel);
    }
    // Comparing whole sets catches a channel that never turns up as well as an unexpected name.
    // Channels are gathered over 60 steps because one snapshot need not show all three.
    EXPECT_EQ(channels, (std::set<std::string>{"delivery", "dine-in", "takeaway"}));
}

} // namespace
} // namespace tavero::devservice
