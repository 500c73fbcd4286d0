/*
 * Checks the validators against tables of accepted and refused texts, with one parameterised suite
 * for each table, and the slug and character count against single examples.
 */
#include "validation.h"

#include <gtest/gtest.h>

namespace tavero::devservice::validation {
namespace {

// One table row: the input and the verdict expected for it.
struct TextCase {
    const char *text;
    bool accepted;
};

class MobileNumbers : public ::testing::TestWithParam<TextCase> {};
TEST_P(MobileNumbers, AcceptOnlyTenDigitsFromSixToNine) {
    // The streamed text shows which row failed, which the two booleans alone would not.
    EXPECT_EQ(isIndianMobile(GetParam().text), GetParam().accepted) << GetParam().text;
}
// The rows sit on the edges of the rule: a first digit of 6 against 5, and nine and eleven digits
// around the ten required. One refused row hides a letter o among the digits.
INSTANTIATE_TEST_SUITE_P(Table, MobileNumbers,
                         ::testing::Values(TextCase{"9876543210", true}, TextCase{"6000000000", true},
                                           TextCase{"5876543210", false}, TextCase{"987654321", false},
                                           TextCase{"98765432101", false}, TextCase{"+919876543210", false},
                                           TextCase{"98765 43210", false}, TextCase{"98765o3210", false},
                                           TextCase{"", false}));

class Codes : public ::testing::TestWithParam<TextCase> {};
TEST_P(Codes, AcceptExactlySixDigits) { EXPECT_EQ(isSixDigitCode(GetParam().text), GetParam().accepted); }
// "012345" must pass because a code is text, not a number: its leading zero counts as a digit.
INSTANTIATE_TEST_SUITE_P(Table, Codes,
                         ::testing::Values(TextCase{"012345", true}, TextCase{"12345", false},
                                           TextCase{"1234567", false}, TextCase{"12a456", false}, TextCase{"", false}));

class Emails : public ::testing::TestWithParam<TextCase> {};
TEST_P(Emails, CatchTypingSlips) { EXPECT_EQ(looksLikeEmail(GetParam().text), GetParam().accepted); }
// Each refused row breaks one rule: no dot in the domain, nothing before the @, a dot first or
// last in the domain, a space, or a second @.
INSTANTIATE_TEST_SUITE_P(Table, Emails,
                         ::testing::Values(TextCase{"owner@spice.in", true}, TextCase{"a.b@mail.co.in", true},
                                           TextCase{"owner@spice", false}, TextCase{"@spice.in", false},
                                           TextCase{"owner@.in", false}, TextCase{"owner@spice.", false},
                                           TextCase{"own er@spice.in", false}, TextCase{"a@b@spice.in", false}));

TEST(Slugs, KeepLettersAndDigitsJoinedByDashes) {
    EXPECT_EQ(slugFor("Saffron Table, Indiranagar"), "saffron-table-indiranagar");
    // Blanks at the ends leave no dash, and the é and the space after it collapse into a single
    // dash.
    EXPECT_EQ(slugFor("  Café 24/7 "), "caf-24-7");
    // No character here is an ASCII letter or digit, so the fallback name is used.
    EXPECT_EQ(slugFor("ಕನ್ನಡ"), "venue");
}

TEST(CharacterCount, CountsCodePointsNotBytes) {
    EXPECT_EQ(characterCount("password"), 8u);
    EXPECT_EQ(characterCount("₹₹₹₹₹₹₹"), 7u); // 21 bytes, still too short for a password
}

} // namespace
} // namespace tavero::devservice::validation
