#include "api/reply_decoder.h"
#include "core/failures.h"
#include "core/json_text.h"

#include <gtest/gtest.h>

#include <ctime>

#include <algorithm>
#include <atomic>
#include <limits>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace tavero {
namespace {

enum class Outcome { Object, Api, Format, Type };

struct DecodeCase {
    const char *name;
    int status;
    std::optional<QByteArray> contentType;
    QByteArray body;
    Outcome outcome;
    std::string expected; // the object as compact JSON, or the failure's text (empty: not checked)
};

// "₹×" in UTF-8 inside a JSON text.
const QByteArray rupeeTimesBody = "{\"t\":\"\xE2\x82\xB9\xC3\x97\"}";

class DecodeReplyTest : public ::testing::TestWithParam<DecodeCase> {};

TEST_P(DecodeReplyTest, Sorts) {
    const DecodeCase &c = GetParam();
    try {
        const Json result = decodeReply(c.status, c.contentType, c.body);
        ASSERT_EQ(c.outcome, Outcome::Object) << "resolved to " << result.dump();
        EXPECT_EQ(result.dump(), c.expected);
    } catch (const ApiException &e) {
        ASSERT_EQ(c.outcome, Outcome::Api) << e.what();
        EXPECT_EQ(e.message.toStdString(), c.expected);
        EXPECT_EQ(e.statusCode, c.status);
    } catch (const FormatFailure &e) {
        EXPECT_EQ(c.outcome, Outcome::Format) << e.what();
        if (!c.expected.empty()) {
            EXPECT_EQ(e.what(), c.expected);
        }
    } catch (const TypeFailure &e) {
        EXPECT_EQ(c.outcome, Outcome::Type) << e.what();
        if (!c.expected.empty()) {
            EXPECT_EQ(e.what(), c.expected);
        }
    }
}

const std::optional<QByteArray> json = QByteArray("application/json");

// One case a line, so the table reads as a table.
// clang-format off
INSTANTIATE_TEST_SUITE_P(Replies, DecodeReplyTest, ::testing::Values(
    DecodeCase{"EmptyOk", 200, json, "", Outcome::Object, "{}"},
    DecodeCase{"EmptyNoContent", 204, std::nullopt, "", Outcome::Object, "{}"},
    DecodeCase{"KeepsMemberOrder", 200, json, R"({"b":1,"a":{"z":1,"y":2}})", Outcome::Object, R"({"b":1,"a":{"z":1,"y":2}})"},
    DecodeCase{"AnySuccessStatus", 299, json, R"({"ok":true})", Outcome::Object, R"({"ok":true})"},
    DecodeCase{"EmptyServerError", 500, json, "", Outcome::Api, "Something went wrong (500)."},
    DecodeCase{"ErrorText", 401, json, R"({"error":"Wrong password."})", Outcome::Api, "Wrong password."},
    DecodeCase{"ErrorNull", 503, json, R"({"error":null})", Outcome::Api, "Something went wrong (503)."},
    DecodeCase{"ErrorNotText", 400, json, R"({"error":{"code":1}})", Outcome::Type, "The reply's \"error\" is an object, not a text."},
    DecodeCase{"TopLevelArray", 200, json, "[1,2]", Outcome::Type, "The reply is an array, not an object."},
    DecodeCase{"TopLevelText", 200, json, R"("ok")", Outcome::Type, "The reply is a text, not an object."},
    DecodeCase{"TopLevelNull", 200, json, "null", Outcome::Type, "The reply is null, not an object."},
    DecodeCase{"ArrayOnErrorStatus", 404, json, "[]", Outcome::Type, ""},
    DecodeCase{"HtmlBadGateway", 502, QByteArray("text/html"), "<html>Bad gateway</html>", Outcome::Format, ""},
    DecodeCase{"TruncatedJson", 200, json, R"({"user":{"name":"A")", Outcome::Format, "The reply is not valid JSON."},
    DecodeCase{"WhitespaceOnly", 200, json, " \n", Outcome::Format, ""},
    DecodeCase{"Utf8Default", 200, json, rupeeTimesBody, Outcome::Object, "{\"t\":\"₹×\"}"},
    DecodeCase{"Utf8CapitalCharset", 200, QByteArray("Application/JSON; Charset=UTF-8"), rupeeTimesBody, Outcome::Object, "{\"t\":\"₹×\"}"},
    DecodeCase{"Utf8QuotedCharset", 200, QByteArray("application/json; charset=\"utf-8\""), rupeeTimesBody, Outcome::Object, "{\"t\":\"₹×\"}"},
    DecodeCase{"CsUtf8", 200, QByteArray("text/plain;charset=csUTF8"), rupeeTimesBody, Outcome::Object, "{\"t\":\"₹×\"}"},
    DecodeCase{"TextPlainIsLatin1", 200, QByteArray("text/plain"), rupeeTimesBody, Outcome::Object, "{\"t\":\"â\u0082¹Ã\u0097\"}"},
    DecodeCase{"NoHeaderIsLatin1", 200, std::nullopt, rupeeTimesBody, Outcome::Object, "{\"t\":\"â\u0082¹Ã\u0097\"}"},
    DecodeCase{"UnknownCharsetIsLatin1", 200, QByteArray("application/json; charset=koi8-r"), rupeeTimesBody, Outcome::Object, "{\"t\":\"â\u0082¹Ã\u0097\"}"},
    DecodeCase{"Latin1Alias", 200, QByteArray("application/json; charset=\"ISO_8859-1:1987\""), "{\"t\":\"\xE9\"}", Outcome::Object, "{\"t\":\"é\"}"},
    DecodeCase{"InvalidUtf8", 200, json, "{\"t\":\"\xC3\"}", Outcome::Format, ""},
    DecodeCase{"OverlongUtf8", 200, json, "{\"t\":\"\xC0\xAF\"}", Outcome::Format, ""},
    DecodeCase{"Utf8Surrogate", 200, json, "{\"t\":\"\xED\xA0\x80\"}", Outcome::Format, ""},
    DecodeCase{"AsciiHighByte", 200, QByteArray("application/json; charset=us-ascii"), rupeeTimesBody, Outcome::Format, ""},
    DecodeCase{"AsciiAlias", 200, QByteArray("application/json; charset=ANSI_X3.4-1968"), R"({"a":1})", Outcome::Object, R"({"a":1})"},
    DecodeCase{"Utf8ByteOrderMark", 200, json, "\xEF\xBB\xBF{}", Outcome::Format, "The reply is not valid JSON."},
    DecodeCase{"Utf8ByteOrderMarkOnError", 400, json, "\xEF\xBB\xBF{\"error\":\"No.\"}", Outcome::Format, ""},
    DecodeCase{"InvalidUtf8BeforeStatus", 500, json, "\xFF", Outcome::Format, ""},
    DecodeCase{"MalformedMediaType", 200, QByteArray("application"), R"({})", Outcome::Format, ""},
    DecodeCase{"MalformedParameter", 200, QByteArray("application/json; charset"), R"({})", Outcome::Format, ""},
    DecodeCase{"UnclosedQuote", 200, QByteArray("application/json; charset=\"utf-8"), R"({})", Outcome::Format, ""},
    DecodeCase{"EmptyContentType", 200, QByteArray(""), R"({})", Outcome::Format, ""},
    DecodeCase{"HugeInteger", 200, json, R"({"n":123456789012345678901234567890})", Outcome::Object, R"({"n":1.2345678901234568e+29})"},
    DecodeCase{"NumberOutOfRange", 200, json, R"({"n":1e400})", Outcome::Format, ""},
    DecodeCase{"NulAfterTheDocument", 200, json, QByteArray("{\"a\":1}\0 trailing", 16), Outcome::Format, "The reply is not valid JSON."},
    DecodeCase{"DeepNesting", 200, json, QByteArray(100000, '[') + QByteArray(100000, ']'), Outcome::Format, ""}),
    [](const auto &info) { return std::string(info.param.name); });
// clang-format on

} // namespace
} // namespace tavero

namespace tavero {
namespace {

// Every value's kind, depth first: the dump alone does not tell 1.0 written as 1 from an
// integer. Signed and unsigned integers are one kind, as everywhere in the library
// (is_number_integer): "-0" may come back as either, always as the integer 0.
std::string kindsOf(const Json &value) {
    std::string kinds = value.is_number_integer() ? std::string("integer")
                                                  : std::to_string(static_cast<int>(value.type()));
    if (value.is_structured())
        for (const auto &item : value.items())
            kinds += "," + item.key() + ":" + kindsOf(item.value());
    return kinds;
}

struct ParseCase {
    const char *name;
    std::string member; // the JSON text of the one member's value, or of the whole reply
    bool whole = false;
};

// The reply decoding builds exactly the document that nlohmann's parser builds from the
// same text, and refuses exactly what it refuses: numbers at the edges of their types,
// repeated member names, escapes, and texts that only look like JSON.
class ReplyParseTest : public ::testing::TestWithParam<ParseCase> {};

// Each text is decoded twice: from a body that holds just the text (the parser copies it),
// and from one with room behind it, as the transport leaves a body (parsed where it lies),
// that room holding bytes that would change the value of any text they were part of.
TEST_P(ReplyParseTest, AgreesWithTheJsonLibrary) {
    const ParseCase &c = GetParam();
    const std::string text = c.whole ? c.member : R"({"v":)" + c.member + "}";
    std::optional<Json> expected;
    try {
        expected = Json::parse(text);
    } catch (const Json::exception &) {
    }
    // What lies behind would end an unfinished number, or an unfinished string, and the object.
    const auto roomy = [&](const std::string &behind) {
        QByteArray body = QByteArray::fromStdString(text + behind + std::string(jsonTextPadding, ' '));
        body.truncate(static_cast<qsizetype>(text.size()));
        return body;
    };
    for (const QByteArray &body : {QByteArray::fromStdString(text), roomy("}"), roomy("\"}")}) {
        SCOPED_TRACE(body.capacity() > body.size() ? "parsed in place" : "parsed from a copy");
        if (body.capacity() > body.size()) {
            ASSERT_GE(body.capacity() - body.size(), static_cast<qsizetype>(jsonTextPadding));
        }
        try {
            const Json decoded = decodeReply(200, QByteArray("application/json"), body);
            ASSERT_TRUE(expected.has_value()) << "accepted " << text;
            EXPECT_EQ(decoded.dump(), expected->dump());
            EXPECT_EQ(kindsOf(decoded), kindsOf(*expected));
        } catch (const FormatFailure &failure) {
            EXPECT_FALSE(expected.has_value()) << "refused " << text << ": " << failure.what();
            EXPECT_STREQ(failure.what(), "The reply is not valid JSON.");
        }
    }
}

// `{"m0":0,"m1":1,...}` with `members` members, written directly: building it through the
// ordered document would itself look up every name.
std::string wideObject(int members, const std::string &tail = {}) {
    std::string text = "{";
    for (int i = 0; i < members; ++i)
        text += (i ? ",\"m" : "\"m") + std::to_string(i) + "\":" + std::to_string(i);
    return text + tail + "}";
}

std::string nested(int depth) { return std::string(depth - 1, '[') + std::string(depth - 1, ']'); }

// An array of `count` bills, long enough to be built by several threads, with `odd` as the
// element at `at`: the thread that builds it meets it in the middle of its share.
std::string longArray(int count, int at = -1, const std::string &odd = {}) {
    std::string text = "[";
    for (int i = 0; i < count; ++i) {
        if (i) text += ",";
        text += i == at
                    ? odd
                    : R"({"id":"B)" + std::to_string(i) + R"(","table":")" + std::to_string(i % 40) + R"(","amount":)" +
                          std::to_string(i * 7 % 1000) + ".5" + R"(,"items":[1,2,3],"paid":false})";
    }
    return text + "]";
}

INSTANTIATE_TEST_SUITE_P(
    Replies, ReplyParseTest,
    ::testing::Values(
        ParseCase{"Zero", "0"}, ParseCase{"NegativeZero", "-0"}, ParseCase{"NegativeZeroReal", "-0.0"},
        ParseCase{"NegativeZeroExponent", "-0e0"}, ParseCase{"One", "1"}, ParseCase{"MinusOne", "-1"},
        ParseCase{"OneReal", "1.0"}, ParseCase{"Exponent", "1E2"}, ParseCase{"SmallExponent", "2.5e-3"},
        ParseCase{"Underflow", "1e-400"}, ParseCase{"Overflow", "1e400"},
        ParseCase{"LargestSigned", "9223372036854775807"}, ParseCase{"AboveSigned", "9223372036854775808"},
        ParseCase{"LargestUnsigned", "18446744073709551615"}, ParseCase{"AboveUnsigned", "18446744073709551616"},
        ParseCase{"SmallestSigned", "-9223372036854775808"}, ParseCase{"BelowSigned", "-9223372036854775809"},
        ParseCase{"ManyDigits", "0.1000000000000000055511151231257827021181583404541015625"},
        ParseCase{"LeadingZero", "01"}, ParseCase{"BareDot", "1."}, ParseCase{"DotFirst", ".5"},
        ParseCase{"PlusSign", "+1"}, ParseCase{"NotANumber", "NaN"}, ParseCase{"Infinity", "Infinity"},
        ParseCase{"Literals", R"([true,false,null])"}, ParseCase{"EmptyContainers", R"([{},[],""])"},
        ParseCase{"RepeatedMember", R"({"a":1,"b":2,"a":3})"},
        ParseCase{"RepeatedMemberBecomesNull", R"({"a":{"b":[1]},"c":2,"a":null})"},
        ParseCase{"RepeatedMemberInAWideObject", wideObject(40, R"(,"m3":{"x":null},"m39":[])")},
        ParseCase{"RepeatedMemberInAWideObjectExactly", wideObject(40, R"(,"m3":-0,"m39":[-0],"m3":{})")},
        ParseCase{"Escapes", R"("\"\\\/\b\f\n\r\t\u0000\u00e9")"}, ParseCase{"SurrogatePair", R"("\ud83d\ude00")"},
        ParseCase{"LoneHighSurrogate", R"("\ud800")"}, ParseCase{"LoneLowSurrogate", R"("\udc00")"},
        ParseCase{"ReversedSurrogates", R"("\ude00\ud83d")"}, ParseCase{"BadEscape", R"("\x41")"},
        ParseCase{"ShortUnicodeEscape", R"("\u12")"}, ParseCase{"RawControlCharacter", "\"a\tb\""},
        ParseCase{"LongText", "\"" + std::string(5000, 'x') + "\""}, ParseCase{"TrailingComma", "[1,]"},
        ParseCase{"MissingValue", R"({"a":})", true}, ParseCase{"TrailingText", R"({} x)", true},
        ParseCase{"TwoDocuments", R"({}{})", true}, ParseCase{"EndsInANumber", R"({"a":12)", true},
        ParseCase{"EndsInAString", R"({"a":"bc)", true}, ParseCase{"EndsInAnEscape", R"({"a":"b\)", true},
        ParseCase{"SurroundingWhitespace", " \t\r\n{\"a\" : [ 1 , 2 ] }\n", true}, ParseCase{"Depth256", nested(256)},
        ParseCase{"SingleQuotes", "'a'"}, ParseCase{"Comment", "1 /* c */"}, ParseCase{"LongArray", longArray(9000)},
        ParseCase{"LongArrayWithANegativeZeroLate", longArray(9000, 7001, R"({"amount":-0})")},
        ParseCase{"LongArrayWithARepeatedNameLate", longArray(9000, 6500, R"({"a":1,"b":[2],"a":{"c":3}})")},
        ParseCase{"LongArrayWithAnErrorLate", longArray(9000, 8999, R"({"a":1,})")},
        ParseCase{"LongArraysInLongArrays", "[" + longArray(3000) + "," + longArray(2500, 2100, "-0") + "]"},
        ParseCase{"LongArraysSideBySide", R"({"orders":)" + longArray(3000) + R"(,"kitchen":)" +
                                              longArray(2600, 2599, R"({"a":1,"a":2})") + "}"},
        ParseCase{"LongArraysSideBySideWithAnErrorInTheLast",
                  R"({"orders":)" + longArray(3000) + R"(,"kitchen":)" + longArray(2600, 2599, R"({"a":1,})") + "}"},
        ParseCase{"LongArrayReplacedByARepeatedName", R"({"a":{"b":)" + longArray(3000) + R"(},"c":)" +
                                                          longArray(2500) + R"(,"a":1,"c":)" +
                                                          longArray(2100, 7, "-0") + "}"}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(ReplyDepthTest, TheDeepestReadableDocumentIsReadAndOneLevelMoreIsRefused) {
    const auto reply = [](int depth) {
        return QByteArray::fromStdString(std::string(depth, '[') + std::string(depth, ']'));
    };
    // An object holding arrays: the object is level 1.
    const auto inObject = [](int arrays) {
        return QByteArray::fromStdString(R"({"v":)" + std::string(arrays, '[') + std::string(arrays, ']') + "}");
    };
    EXPECT_NO_THROW(decodeReply(200, QByteArray("application/json"), inObject(maxJsonDepth - 1)));
    try {
        (void)decodeReply(200, QByteArray("application/json"), inObject(maxJsonDepth));
        ADD_FAILURE() << "a document nested " << maxJsonDepth + 1 << " deep was read";
    } catch (const FormatFailure &failure) {
        EXPECT_STREQ(failure.what(), "The reply is nested too deeply to read.");
    }
    EXPECT_THROW(decodeReply(200, QByteArray("application/json"), reply(maxJsonDepth + 1)), FormatFailure);
    // Also where one element of a long array is too deep, built on another thread.
    try {
        (void)decodeReply(200, QByteArray("application/json"),
                          QByteArray::fromStdString(R"({"v":)" + longArray(9000, 5000, nested(maxJsonDepth)) + "}"));
        ADD_FAILURE() << "a long array with an element nested too deep was read";
    } catch (const FormatFailure &failure) {
        EXPECT_STREQ(failure.what(), "The reply is nested too deeply to read.");
    }
}

// `count` bills in the compact form, long enough to be built by several threads.
std::string compactBills(int count) {
    std::string text = "[";
    for (int i = 0; i < count; ++i)
        text += (i ? R"(,{"id":"B)" : R"({"id":"B)") + std::to_string(i) + R"(","qty":)" + std::to_string(i % 7) +
                R"(,"paid":false})";
    return text + "]";
}

struct KeptTextCase {
    const char *name;
    std::string body;
    bool kept; // the body is kept as the document's compact text
    const char *contentType = "application/json";
};

// A dashboard already in the compact form the cache stores is kept to be stored as it came;
// any doubt (whitespace, an escape, a number the dump writes otherwise, a repeated name, a
// body that had to be decoded) leaves it to be written out from the desk. Either way the
// text for the cache is the document's dump.
class KeptTextTest : public ::testing::TestWithParam<KeptTextCase> {};

TEST_P(KeptTextTest, KeepsOnlyABodyThatIsItsDocumentsDump) {
    const KeptTextCase &c = GetParam();
    const QByteArray body = QByteArray::fromStdString(c.body);
    const DecodedDesk reply = decodeDeskReply(200, QByteArray(c.contentType), body);
    const std::string dump = decodeReply(200, QByteArray(c.contentType), body).dump();
    EXPECT_EQ(reply.desk.dump(), dump);
    EXPECT_EQ(reply.compactText.toStdString(), dump);
    EXPECT_EQ(reply.textIsBody, c.kept);
    if (c.kept) {
        EXPECT_EQ(reply.compactText.constData(), body.constData()); // the body itself, uncopied
    }
}

INSTANTIATE_TEST_SUITE_P(
    Replies, KeptTextTest,
    ::testing::Values(
        KeptTextCase{"CompactDesk",
                     R"({"stats":{"day":"Tue","orders":[{"table":"T1","qty":2,"due":-15,"paid":true,"note":null}],)"
                     R"("kitchen":[],"x":{}},"big":123456789012345678,"zero":0})",
                     true},
        KeptTextCase{"TextsOutsideAscii", "{\"t\":\"\xE2\x82\xB9 \xC3\x97\"}", true},
        KeptTextCase{"LongArray", R"({"bills":)" + compactBills(5000) + "}", true},
        KeptTextCase{"SpaceBetweenTokens", R"({"a": 1})", false}, KeptTextCase{"NewlineAtTheEnd", "{\"a\":1}\n", false},
        KeptTextCase{"EscapedNewline", R"({"a":"x\ny"})", false}, KeptTextCase{"EscapedSlash", R"({"a":"\/"})", false},
        KeptTextCase{"Fraction", R"({"a":1.5})", false}, KeptTextCase{"Exponent", R"({"a":1e2})", false},
        KeptTextCase{"NegativeZero", R"({"a":-0})", false},
        KeptTextCase{"NineteenDigits", R"({"a":1234567890123456789})", false},
        KeptTextCase{"RepeatedName", R"({"a":1,"b":2,"a":3})", false},
        KeptTextCase{"RepeatedNameLateInALongArray", R"({"v":)" + longArray(9000, 8000, R"({"a":1,"a":2})") + "}",
                     false},
        KeptTextCase{"Latin1Body", R"({"a":"b"})", false, "application/json; charset=iso-8859-1"}),
    [](const auto &info) { return std::string(info.param.name); });

// Replies are decoded on the exchanges' threads, any number at once: each gets its own
// document, whatever the others decode meanwhile.
TEST(ReplyThreadsTest, RepliesDecodedAtOnceOnSeveralThreadsEachGiveTheirOwnDocument) {
    std::vector<QByteArray> bodies;
    std::vector<std::string> expected;
    for (int i = 0; i < 8; ++i) {
        const std::string text = i % 2 ? R"({"n":)" + std::to_string(i) + R"(,"s":"reply )" + std::to_string(i) + "\"}"
                                       : R"({"bills":)" + longArray(2500 + i) + "}";
        bodies.push_back(QByteArray::fromStdString(text));
        expected.push_back(Json::parse(text).dump());
    }
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < bodies.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 30; ++round)
                if (decodeReply(200, QByteArray("application/json"), bodies[t]).dump() != expected[t]) ++wrong;
        });
    for (std::thread &thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
}

} // namespace
} // namespace tavero

namespace tavero {
namespace {

// Finding a repeated member name costs the same for each member, however wide the object,
// also on the exact parser's path (which a "-0" anywhere takes): ten times the members take
// about ten times as long (here 15 times alone, up to 44 times with the whole suite running
// beside it, when the wide object's few MB no longer stay in the shared cache), where a
// search through the members built so far took 90 to 112 times as long. The ratio holds in
// slow and sanitized builds alike; each time is the thread's own CPU time, the least of
// five, so that neither other processes' time nor one stall can make it.
TEST(ReplyWidthTest, AWideObjectDecodesInLinearTimeAndARepeatedNameKeepsItsPlaceAndLastValue) {
    const auto body = [](int members, const std::string &tail) {
        return QByteArray::fromStdString(wideObject(members, R"(,"m7":"last")" + tail + R"(,"tail":true)"));
    };
    const auto fastestDecoding = [](const QByteArray &reply) {
        const auto threadCpuNanoseconds = [] {
            timespec now{};
            clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
            return qint64{now.tv_sec} * 1'000'000'000 + now.tv_nsec;
        };
        qint64 fastest = std::numeric_limits<qint64>::max();
        for (int i = 0; i < 5; ++i) {
            const qint64 start = threadCpuNanoseconds();
            const Json decoded = decodeReply(200, QByteArray("application/json"), reply);
            fastest = std::min(fastest, threadCpuNanoseconds() - start);
        }
        return fastest;
    };
    const int members = 50'000;
    for (const std::string path : {"", R"(,"negativeZero":-0)"}) {
        const QByteArray wide = body(members, path);
        const qint64 narrow = fastestDecoding(body(members / 10, path));
        const qint64 tenTimesWider = fastestDecoding(wide);
        EXPECT_LT(tenTimesWider, 60 * narrow) << path << ": " << members / 10 << " members " << narrow / 1000 << " us, "
                                              << members << " members " << tenTimesWider / 1000 << " us";

        const Json decoded = decodeReply(200, QByteArray("application/json"), wide);
        ASSERT_EQ(decoded.size(), static_cast<std::size_t>(members) + (path.empty() ? 1 : 2)) << path;
        const auto seventh = std::next(decoded.begin(), 7);
        EXPECT_EQ(seventh.key(), "m7");
        EXPECT_EQ(*seventh, "last");
        EXPECT_EQ(std::prev(decoded.end()).key(), "tail");
        EXPECT_EQ(std::next(decoded.begin(), members - 1).key(), "m49999");
        EXPECT_EQ(*std::next(decoded.begin(), members - 1), members - 1);
    }
}

} // namespace
} // namespace tavero
