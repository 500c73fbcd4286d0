/*
 * Checks how whole amounts turn into rupee text: digits grouped as a last three and then pairs,
 * with any minus sign placed before the rupee sign.
 */
#include "money.h"

#include <gtest/gtest.h>

namespace tavero::devservice {
namespace {

struct GroupingCase {
    std::int64_t value;
    const char *grouped;
};

class IndianGrouping : public ::testing::TestWithParam<GroupingCase> {};

TEST_P(IndianGrouping, GroupsLastThreeThenPairs) { EXPECT_EQ(groupIndian(GetParam().value), GetParam().grouped); }

// 99,999 and 1,00,000 sit on either side of the point where a second comma appears. INT64_MIN has
// no positive counterpart in 64 bits, so grouping must not depend on negating the value as a
// signed integer.
INSTANTIATE_TEST_SUITE_P(Table, IndianGrouping,
                         ::testing::Values(GroupingCase{0, "0"}, GroupingCase{7, "7"}, GroupingCase{999, "999"},
                                           GroupingCase{1000, "1,000"}, GroupingCase{99999, "99,999"},
                                           GroupingCase{100000, "1,00,000"}, GroupingCase{124500, "1,24,500"},
                                           GroupingCase{1234567, "12,34,567"}, GroupingCase{10000000, "1,00,00,000"},
                                           GroupingCase{-1234567, "-12,34,567"},
                                           GroupingCase{INT64_MIN, "-92,23,37,20,36,85,47,75,808"}));

TEST(RupeeLabel, PutsTheRupeeSignBeforeTheGroupedAmount) {
    EXPECT_EQ(rupeeLabel(0), "\u20B90");
    EXPECT_EQ(rupeeLabel(124500), "\u20B91,24,500");
    EXPECT_EQ(rupeeLabel(-2500), "-\u20B92,500");
}

} // namespace
} // namespace tavero::devservice
