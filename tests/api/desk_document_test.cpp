#include "api/desk_document.h"

#include "core/json_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tavero {
namespace {

using List = DeskDocument::List;

// `text` with the room behind it that the parse reads ahead into.
struct Padded {
    explicit Padded(std::string text) : text(std::move(text)) {
        this->text.reserve(this->text.size() + jsonTextPadding);
    }
    std::string text;
};

DeskDocument parsed(const std::string &text, bool *namesDistinct = nullptr) {
    const Padded padded(text);
    return DeskDocument::parse(padded.text, namesDistinct);
}

std::vector<std::string> texts(const DeskDocument &desk, List list) {
    std::vector<std::string> all;
    for (std::size_t i = 0; i < desk.size(list); ++i)
        all.emplace_back(desk.text(list, i));
    return all;
}

struct DeskCase {
    const char *name;
    const char *text;
    std::vector<std::string> orders;  // the bills' texts as held
    std::vector<std::string> kitchen; // the tickets' texts as held
};

// Whatever the text, the desk holds the value nlohmann's parser reads from it, and writes it
// back as that value's dump; only the lists where the screens read them are held as text.
TEST(DeskDocumentTest, HoldsTheParsersValueWithTheListsOfItsFiguresAsText) {
    const std::vector<DeskCase> cases{
        {"in stats",
         R"({"stats":{"day":"Tue","orders":[{"table":"T1"},7],"kitchen":[]},"x":1})",
         {R"({"table":"T1"})", "7"},
         {}},
        {"at the root without stats",
         R"({"orders":[{"a":1}],"kitchen":[{"b":[1,2]}]})",
         {R"({"a":1})"},
         {R"({"b":[1,2]})"}},
        {"laid out, escaped and numbered",
         "{ \"orders\" : [ {\"t\" : \"a\\\"b\\\\c\\n\\u0001\\u20b9\", "
         "\"n\": -5, \"f\": 2.50, \"e\": 1e3, \"u\": 18446744073709551615} ] }",
         {R"({"t":"a\"b\\c\n\u0001₹","n":-5,"f":2.5,"e":1000.0,"u":18446744073709551615})"},
         {}},
        {"the root's lists stay beside an object of figures",
         R"({"orders":[{"a":1}],"stats":{"orders":[{"b":2}]}})",
         {R"({"b":2})"},
         {}},
        {"figures that are not an object", R"({"stats":5,"orders":[{"a":1}]})", {R"({"a":1})"}, {}},
        {"a repeated list: the last value", R"({"orders":[{"a":1}],"orders":[{"b":2}]})", {R"({"b":2})"}, {}},
        {"a list replaced by another value", R"({"orders":[{"a":1}],"orders":{"c":3}})", {}, {}},
        {"repeated figures: the last value", R"({"stats":{"orders":[1]},"x":0,"stats":{"kitchen":[2]}})", {}, {"2"}},
        {"a repeated name inside a bill, laid out", R"({"orders":[{"a":1,"b":0,"a":2} ]})", {R"({"a":2,"b":0})"}, {}},
        {"minus zero, read by the exact parser", R"({"orders":[{"n":-0}]})", {R"({"n":0})"}, {}},
        {"an integer beyond 64 bits",
         R"({"orders":[{"n":18446744073709551616}]})",
         {R"({"n":1.8446744073709552e+19})"},
         {}},
        {"not an object", R"([{"orders":[1]}])", {}, {}},
    };
    for (const DeskCase &c : cases) {
        bool namesDistinct = false;
        const Json expected = parseJsonText(c.text, &namesDistinct);
        const DeskDocument desk = parsed(c.text);
        EXPECT_EQ(desk.toJson(), expected) << c.name;
        EXPECT_EQ(desk.dump(), expected.dump()) << c.name;
        EXPECT_EQ(texts(desk, List::Orders), c.orders) << c.name;
        EXPECT_EQ(texts(desk, List::Kitchen), c.kitchen) << c.name;
        // From the document, the same desk.
        const DeskDocument built(expected);
        EXPECT_EQ(built.dump(), expected.dump()) << c.name;
        EXPECT_EQ(built.toJson(), expected) << c.name;
    }
}

// A text that is its value's dump already gives its bills as they lie in it, uncopied but
// once: where one repeats a name, that is the same value in other words.
TEST(DeskDocumentTest, TakesTheBillsOfACompactTextAsTheyLie) {
    const char *text = R"({"stats":{"orders":[{"a":1,"b":0,"a":2},{"c":[1,{"d":null}]},"x",7]}})";
    const DeskDocument desk = parsed(text);
    EXPECT_EQ(texts(desk, List::Orders),
              (std::vector<std::string>{R"({"a":1,"b":0,"a":2})", R"({"c":[1,{"d":null}]})", R"("x")", "7"}));
    EXPECT_EQ(desk.toJson(), parseJsonText(text));
    EXPECT_EQ(desk.dump(), text);
    EXPECT_EQ(parseJsonText(desk.dump()), parseJsonText(text));
}

TEST(DeskDocumentTest, RefusesWhatTheParserRefuses) {
    for (const char *text :
         {R"({"orders":[{"a":1},]})", R"({"orders":[{"a":tru}]})", R"({"orders":[1])", "", "{\"orders\":[\"\x01\"]}"}) {
        EXPECT_THROW(parsed(text), JsonTextRefused) << text;
        EXPECT_THROW((void)parseJsonText(text), JsonTextRefused) << text;
    }
    // The root and the list are two levels: a bill may nest the rest, and not one more.
    const auto nested = [](int levels, const char *inside = "") {
        return R"({"orders":[)" + std::string(levels, '[') + inside + std::string(levels, ']') + "]}";
    };
    for (const std::string &deepest : {nested(maxJsonDepth - 2), nested(maxJsonDepth - 2, "1")})
        EXPECT_EQ(parsed(deepest).size(List::Orders), 1U);
    for (const std::string &deep : {nested(maxJsonDepth - 1), nested(maxJsonDepth - 1, "1"), nested(maxJsonDepth)}) {
        try {
            (void)parsed(deep);
            ADD_FAILURE() << "a bill nested too deeply is read";
        } catch (const JsonTextRefused &refused) {
            EXPECT_EQ(refused.reason, JsonTextRefused::Reason::TooDeep);
        }
    }
}

// Names repeated in a bill are told where the bills are written out (a text laid out).
TEST(DeskDocumentTest, SaysWhetherNamesRepeatOutsideBillsTakenAsTheyLie) {
    for (const auto &[text, distinct] : std::vector<std::pair<const char *, bool>>{
             {R"({"stats":{"orders":[{"a":1,"b":2}]}})", true},
             {R"({"stats":{"orders":[{"a":1,"a":2} ]}})", false},
             {R"({"stats":{"orders":[{"a":{"x":1,"x":1}} ]}})", false},
             {R"({"stats":{"orders":[],"orders":[]}})", false},
             {R"({"stats":{"day":1,"day":2,"orders":[]}})", false},
         }) {
        bool namesDistinct = !distinct;
        (void)parsed(text, &namesDistinct);
        EXPECT_EQ(namesDistinct, distinct) << text;
    }
}

TEST(DeskDocumentTest, CountsAndVisitsOnlyTheEntriesThatAreObjects) {
    const DeskDocument desk = parsed(R"({"stats":{"orders":[{"a":1},null,"x",{"b":2}],"kitchen":[3]}})");
    EXPECT_EQ(desk.size(List::Orders), 4U);
    EXPECT_EQ(desk.objectEntryCount(List::Orders), 2U);
    EXPECT_EQ(desk.objectEntryCount(List::Kitchen), 0U);
    std::vector<std::string> visited;
    desk.forEachObjectEntry(List::Orders, [&](std::string_view entry) { visited.emplace_back(entry); });
    EXPECT_EQ(visited, (std::vector<std::string>{R"({"a":1})", R"({"b":2})"}));
    EXPECT_EQ(desk.objectEntries(List::Orders), (std::vector<Json>{Json{{"a", 1}}, Json{{"b", 2}}}));
    // A list that is no list holds no entries, and stays in the document as it is.
    const DeskDocument notLists = parsed(R"({"kitchen":{"table":"K"},"orders":"x"})");
    EXPECT_TRUE(notLists.objectEntries(List::Kitchen).empty());
    EXPECT_EQ(notLists.objectEntryCount(List::Orders), 0U);
    EXPECT_EQ(notLists.dump(), R"({"kitchen":{"table":"K"},"orders":"x"})");
}

TEST(DeskDocumentTest, EqualDesksAreTheSameValue) {
    const char *text = R"({"stats":{"day":"Tue","orders":[{"a":1}],"kitchen":[{"b":2}]}})";
    EXPECT_EQ(parsed(text), parsed(text));
    EXPECT_EQ(parsed(text), DeskDocument(Json::parse(text)));
    EXPECT_EQ(parsed(text), parsed(R"({ "stats" : {"day":"Tue","orders":[ {"a" : 1} ],"kitchen":[{"b":2}]}})"));
    EXPECT_FALSE(parsed(text) == parsed(R"({"stats":{"day":"Wed","orders":[{"a":1}],"kitchen":[{"b":2}]}})"));
    EXPECT_FALSE(parsed(text) == parsed(R"({"stats":{"day":"Tue","orders":[{"a":2}],"kitchen":[{"b":2}]}})"));
    EXPECT_FALSE(parsed(text) == parsed(R"({"stats":{"day":"Tue","orders":[],"kitchen":[{"a":1},{"b":2}]}})"));
}

} // namespace
} // namespace tavero
