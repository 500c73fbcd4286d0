#include "core/json_text.h"

#include <gtest/gtest.h>

#include <string>

namespace tavero {
namespace {

// A value built in code may nest deeper than any text the parser reads: freeing a document
// whose long array holds one (by several threads) still ends, on any stack, with every value
// freed (the sanitized run checks the last) and the document null.
TEST(DocumentFreeingTest, ALongArrayFreesElementsNestedDeeperThanTheParserReads) {
    Json deep = "innermost";
    for (int level = 0; level < 1'000'000; ++level) {
        Json outer = Json::array();
        outer.push_back(std::move(deep));
        deep = std::move(outer);
    }
    Json bills = Json::array();
    for (int i = 0; i < 4999; ++i)
        bills.push_back({{"table", "T" + std::to_string(i)}, {"lines", {{{"qty", 1}, {"name", "Jeera Rice"}}}}});
    Json last = {{"table", "T5000"}};
    last["lines"] = std::move(deep); // moved, not copied: a copy recurses, level by level
    bills.push_back(std::move(last));
    Json document = {{"stats", {{"day", "Tue, 22 Dec"}}}};
    document["stats"]["orders"] = std::move(bills);
    ASSERT_EQ(longArrayElements(document), 5000U);

    freeInParallel(document);
    EXPECT_TRUE(document.is_null());
}

} // namespace
} // namespace tavero
