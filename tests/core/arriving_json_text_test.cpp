#include "core/arriving_json_text.h"
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavero {
namespace {

// A bill whose texts hold what a scan of the bytes could take for structure; without escapes
// (and fractions), a desk of them is written as its value's dump.
Json bill(int i, bool escapes) {
    const char *tricky = escapes ? R"(say "no], [{onion \ ok)" : "no], [{onion ok";
    return {{"table", std::string("T") + std::to_string(i)},
            {"note", i % 7 == 0 ? tricky : "plain"},
            {"lines",
             {{{"qty", i % 3}, {"name", "Jeera Rice"}}, {{"qty", 1}, {"name", escapes ? "Dal, \"tadka\"" : "Dal"}}}},
            {"total", escapes ? Json(i * 10.5) : Json(i * 10)},
            {"paid", i % 2 == 0}};
}

std::string desk(int bills, int tickets, bool escapes = true) {
    Json orders = Json::array();
    for (int i = 0; i < bills; ++i)
        orders.push_back(bill(i, escapes));
    Json kitchen = Json::array();
    for (int i = 0; i < tickets; ++i)
        kitchen.push_back({{"kot", i}, {"items", {"Paneer", "Naan"}}});
    return Json{{"stats", {{"day", "Sat, 26 Dec"}, {"orders", orders}}}, {"kitchen", kitchen}}.dump();
}

// How parseJsonText ends on `text`: the document's dump with whether its names were
// distinct, or the reason it refused the text.
std::string outcome(const std::string &text, ArrivingJsonText *arrived) {
    try {
        bool namesDistinct = false;
        const Json document = parseJsonText(text, &namesDistinct, arrived);
        return document.dump() + (namesDistinct ? " distinct" : " repeated");
    } catch (const JsonTextRefused &refused) {
        return refused.reason == JsonTextRefused::Reason::TooDeep ? "too deep" : "not JSON";
    }
}

// `text` with `what` at `at` (std::string::insert draws a false -Wrestrict from GCC 12).
std::string inserted(const std::string &text, std::size_t at, const std::string &what) {
    return text.substr(0, at) + what + text.substr(at);
}

void feed(ArrivingJsonText &arrived, const std::string &text, std::size_t piece) {
    for (std::size_t at = 0; at < text.size(); at += piece)
        arrived.append(std::string_view(text).substr(at, piece));
}

struct Case {
    const char *name;
    std::string text;
};

// Texts whose long arrays arrive in runs: the parse with what arrived is the parse without,
// document and verdict alike, in whatever pieces the bytes came.
TEST(ArrivingJsonTextTest, ParsingWithWhatArrivedIsParsingWithout) {
    std::string deepest;
    for (int i = 0; i < maxJsonDepth + 10; ++i)
        deepest += R"({"a":)";
    deepest += Json(std::vector<int>(2000, 1)).dump() + std::string(maxJsonDepth + 10, '}');
    std::string scalars = "[";
    for (int i = 0; i < 1500; ++i)
        scalars += std::string(i ? "," : "") + (i % 3 == 0 ? std::to_string(i) : i % 3 == 1 ? "\"s,]\\\"" : "null");
    scalars += "]";
    std::string repeated = R"({"a":)" + Json(std::vector<int>(1200, 7)).dump() + R"(,"b":1,"a":)" +
                           Json(std::vector<int>(600, 8)).dump() + "}";
    std::string negativeZero = desk(1500, 0);
    negativeZero = inserted(negativeZero, negativeZero.find(R"({"table":"T700")") + 1, R"("z":-0,)");
    const std::vector<Case> cases = {
        {"a desk", desk(2000, 1100)},
        {"a desk with whitespace", Json::parse(desk(1300, 0)).dump(2)},
        {"a desk without escapes", desk(1300, 600, false)},
        {"a desk with a negative zero", inserted(desk(1300, 0, false), 50'000, "-0,")},
        {"a root array of scalars", scalars},
        {"a repeated name of long arrays", repeated},
        {"a value only nlohmann's parser builds", negativeZero},
        {"a desk cut short", desk(1500, 0).substr(0, 150'000)},
        {"a desk with a stray bracket", inserted(desk(1500, 0), 90'000, "]")},
        {"an element that is not JSON", inserted(desk(1500, 0), 60'000, "x")},
        {"nested deeper than is read", deepest},
        {"a trailing comma after a run",
         R"({"a":)" + inserted(Json(std::vector<int>(1024, 5)).dump(), 2048, ",") + "}"},
    };
    ASSERT_TRUE(isDumpOfItsValue(cases[2].text)); // the desk without escapes
    for (const Case &c : cases) {
        const std::string expected = outcome(c.text, nullptr);
        for (const std::size_t piece : {std::size_t{1}, std::size_t{977}, c.text.size()}) {
            if (piece == 1 && c.text.size() > 200'000) continue;
            ArrivingJsonText arrived;
            feed(arrived, c.text, piece);
            // Judged piece by piece, whether the text is its value's dump is judged as a whole.
            if (const std::optional<bool> isDump = arrived.isDumpOfItsValue(c.text.size())) {
                EXPECT_EQ(*isDump, isDumpOfItsValue(c.text)) << c.name << ", in pieces of " << piece;
            }
            EXPECT_EQ(outcome(c.text, &arrived), expected) << c.name << ", in pieces of " << piece;
        }
    }
}

// The runs are built while the text arrives: once it has, the long arrays' complete runs of
// 512 are there to take, in place of the placeholders of what is left to parse, and a restart
// forgets them.
TEST(ArrivingJsonTextTest, HandsOverTheRunsOfArraysThatHangFromObjects) {
    const std::string text = desk(2000, 1100);
    const Json document = Json::parse(text);
    ArrivingJsonText arrived;
    arrived.append("[1,2,3");
    arrived.restart();
    feed(arrived, text, 4096);

    // What is left to parse is the text but for its runs, each one placeholder.
    EXPECT_FALSE(arrived.skeletonOf(text.size() + 1)); // not the text that arrived
    const auto skeleton = arrived.skeletonOf(text.size());
    ASSERT_TRUE(skeleton);
    EXPECT_LT(skeleton->size(), text.size() / 4);
    EXPECT_TRUE(skeleton->starts_with(R"({"stats":{"day":"Sat, 26 Dec","orders":[0,0,0,{"table":"T1536")"))
        << skeleton->substr(0, 80);

    const std::vector<std::uint32_t> orders{0, 1}, kitchen{1};
    ArrivingJsonText::Built built = arrived.takeElements(orders);
    ASSERT_EQ(built.elements.size(), 3 * 512U);
    EXPECT_FALSE(built.repeatedName);
    for (std::size_t i = 0; i < built.elements.size(); ++i)
        ASSERT_EQ(built.elements[i], document["stats"]["orders"][i]) << i;
    EXPECT_TRUE(arrived.takeElements(orders).elements.empty()); // handed over once
    EXPECT_EQ(arrived.takeElements(kitchen).elements.size(), 2 * 512U);
    // Nothing is built ahead inside an array's elements (each bill's "lines"), nor at the root.
    EXPECT_TRUE(arrived.takeElements(std::vector<std::uint32_t>{}).elements.empty());
}

} // namespace
} // namespace tavero
