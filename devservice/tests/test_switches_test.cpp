/*
 * Pins down how armed faults are matched to a path and used up by take(), and how the dashboard
 * shape changes from call to call. Every test builds its own TestSwitches, so no fault carries
 * over to the next.
 */
#include "test_switches.h"

#include <gtest/gtest.h>

namespace tavero::devservice {
namespace {

using namespace std::chrono_literals;

TEST(TestSwitches, AFaultLastsForItsCountOnItsPathOnly) {
    TestSwitches switches;
    switches.addReply("/api/native/dashboard", CannedReply{503, "{}", "application/json"}, 2);
    // Asking for another path gets no fault and uses none up: the count of 2 is still whole for
    // the two dashboard calls that follow.
    EXPECT_FALSE(switches.take("/api/native/me").reply);
    EXPECT_EQ(switches.take("/api/native/dashboard").reply->status, 503);
    EXPECT_EQ(switches.take("/api/native/dashboard").reply->status, 503);
    EXPECT_FALSE(switches.take("/api/native/dashboard").reply);
}

TEST(TestSwitches, DelaysAddUpAndTheOldestReplyFaultWins) {
    TestSwitches switches;
    switches.addDelay("", 100ms, 1);
    switches.addDelay("/api/native/me", 50ms, 1);
    switches.addDrop("", 1);
    switches.addReply("", CannedReply{500, "", "text/plain"}, 1);

    // A fault armed with an empty path applies here too, so the delays give 100 + 50 = 150 ms. The
    // drop was armed before the reply and wins this call; the reply keeps its count for the next
    // one.
    const FaultPlan first = switches.take("/api/native/me");
    EXPECT_EQ(first.delay, 150ms);
    EXPECT_TRUE(first.drop);
    EXPECT_FALSE(first.reply);

    const FaultPlan second = switches.take("/api/native/me");
    EXPECT_EQ(second.delay, 0ms);
    EXPECT_FALSE(second.drop);
    // ASSERT leaves the test here when there is no reply, because the next line dereferences it.
    ASSERT_TRUE(second.reply);
    EXPECT_EQ(second.reply->status, 500);
}

TEST(TestSwitches, CountZeroLastsUntilReset) {
    TestSwitches switches;
    switches.addDrop("", 0);
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(switches.take("/api/native/login").drop);
    switches.reset();
    EXPECT_FALSE(switches.take("/api/native/login").drop);
}

TEST(TestSwitches, AlternateShapeStartsFlatAndTakesTurns) {
    TestSwitches switches;
    EXPECT_EQ(switches.nextShape(), DashboardShape::Stats);
    // Switching the mode starts the turns at Flat, although the call before it has already
    // returned Stats.
    switches.setShape(TestSwitches::ShapeMode::Alternate);
    EXPECT_EQ(switches.nextShape(), DashboardShape::Flat);
    EXPECT_EQ(switches.nextShape(), DashboardShape::Stats);
    EXPECT_EQ(switches.nextShape(), DashboardShape::Flat);
    switches.reset();
    EXPECT_EQ(switches.nextShape(), DashboardShape::Stats);
}

} // namespace
} // namespace tavero::devservice
