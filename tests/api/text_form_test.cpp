#include "api/text_form.h"

#include <gtest/gtest.h>

#include <string>

namespace tavero {
namespace {

struct TextFormCase {
    const char *json;
    std::string expected;
};

class TextFormTest : public ::testing::TestWithParam<TextFormCase> {};

TEST_P(TextFormTest, ShowsEachKindOfValue) {
    const auto &[json, expected] = GetParam();
    EXPECT_EQ(textForm(Json::parse(json)), QString::fromStdString(expected)) << json;
}

INSTANTIATE_TEST_SUITE_P(
    Values, TextFormTest,
    ::testing::Values(TextFormCase{R"("₹1,24,500")", "₹1,24,500"}, TextFormCase{R"("")", ""}, TextFormCase{"12", "12"},
                      TextFormCase{"-7", "-7"}, TextFormCase{"0", "0"},
                      TextFormCase{"18446744073709551615", "18446744073709551615"},
                      TextFormCase{"-9223372036854775808", "-9223372036854775808"}, TextFormCase{"12.0", "12.0"},
                      TextFormCase{"2.5", "2.5"}, TextFormCase{"0.1", "0.1"}, TextFormCase{"-0.5", "-0.5"},
                      TextFormCase{"1e2", "100.0"}, TextFormCase{"123456789.125", "123456789.125"},
                      TextFormCase{"1e15", "1000000000000000.0"}, TextFormCase{"0.00001", "0.00001"},
                      TextFormCase{"1e-7", "0.0000001"}, TextFormCase{"-2.5e-3", "-0.0025"},
                      TextFormCase{"-0.0", "-0.0"}, TextFormCase{"1.5e300", "15" + std::string(299, '0') + ".0"},
                      TextFormCase{"123456789012345678901234567890", "123456789012345680000000000000.0"},
                      TextFormCase{"true", "true"}, TextFormCase{"false", "false"},
                      TextFormCase{R"([1,"a"])", R"([1,"a"])"}, TextFormCase{R"({"b":1,"a":2})", R"({"b":1,"a":2})"}));

TEST(MemberTest, NullCountsAsAbsent) {
    const Json object = Json::parse(R"({"table":null,"status":"open"})");
    EXPECT_EQ(member(object, "table"), nullptr);
    EXPECT_EQ(memberText(object, "table", QStringLiteral("Order")), QStringLiteral("Order"));
    EXPECT_EQ(memberText(object, "status"), QStringLiteral("open"));
    EXPECT_EQ(member(Json::array(), "table"), nullptr);
}

} // namespace
} // namespace tavero
