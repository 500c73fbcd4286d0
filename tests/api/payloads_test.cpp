/*
 * Checks how reply documents are read: which object serves as the statistics view, and how
 * optional members respond to absent values and wrong types. The inputs are small JSON literals,
 * and the failure wording is compared exactly because users may see it.
 */
#include "api/payloads.h"
#include "core/failures.h"

#include <gtest/gtest.h>

namespace tavero::payloads {
namespace {

Json parse(const char *text) { return Json::parse(text); }

TEST(StatsViewTest, PicksTheStatsObjectOrTheDocument) {
    const Json nested = parse(R"({"stats":{"orders":[{"table":"T1"}]},"orders":[{"table":"top"}]})");
    // Comparing addresses shows that the view refers into the caller's document instead of copying
    // it. The root's own "orders" must not win over "stats".
    EXPECT_EQ(&statsView(&nested), &nested["stats"]);

    // Without "stats", or with an array, a number or null there, the view is the whole document.
    for (const char *flat :
         {R"({"orders":[{"table":"T2"}]})", R"({"stats":[1],"orders":[{"table":"T2"}]})",
          R"({"stats":5,"orders":[{"table":"T2"}]})", R"({"stats":null,"orders":[{"table":"T2"}]})"}) {
        const Json dashboard = parse(flat);
        EXPECT_EQ(&statsView(&dashboard), &dashboard) << flat;
    }
    EXPECT_TRUE(statsView(nullptr).empty());
}

TEST(ReplyMembersTest, TypeRules) {
    EXPECT_FALSE(optionalObject(parse(R"({"user":null})"), "user").has_value());
    EXPECT_EQ((*optionalObject(parse(R"({"user":{"name":"A"}})"), "user"))["name"], "A");
    EXPECT_THROW((void)optionalObject(parse(R"({"user":"A"})"), "user"), TypeFailure);
    EXPECT_THROW((void)optionalText(parse(R"({"token":5})"), "token"), TypeFailure);
    // The texts a user may read on the start-up or refresh failure line.
    const auto failureText = [](auto read) -> std::string {
        // Returning a std::string copies the text before the exception ends; a read that doesn't
        // throw yields "no failure" and so fails the comparison.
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
    // An empty text is still a present value, unlike null.
    EXPECT_EQ(*optionalText(parse(R"({"token":""})"), "token"), QString());

    EXPECT_TRUE(hasTokenText(parse(R"({"token":""})")));
    EXPECT_FALSE(hasTokenText(parse(R"({"token":5})")));
    EXPECT_FALSE(hasTokenText(parse(R"({"token":null})")));
}

} // namespace
} // namespace tavero::payloads
