// The reply decoding's fast path (simdjson into the ordered document) against the exact JSON
// parser, on the same bytes. Input: the body of a 200 reply read as UTF-8. Property: the
// decoding gives exactly the value nlohmann's parser gives (the same kinds, numbers, member
// order and repeated-name rule), or both refuse (nlohmann's parser stops reading at a NUL
// byte, which JSON text never holds: such a text is refused); the decoding also refuses a leading
// byte-order mark and a value nested deeper than maxJsonDepth, and a value that is not an
// object is a type failure. The shared parser the cache uses is held to the same rule, and a
// text it takes for its value's compact dump (stored as it came) is exactly that dump. So is
// the desk the session would hold, its long lists kept as text.
#include "api/desk_document.h"
#include "api/reply_decoder.h"
#include "core/failures.h"
#include "core/json_text.h"
#include "fuzz_support.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace tavero;
using tavero::fuzz::check;

namespace {

// Equal in kind as well as value: nlohmann's == takes 1 and 1.0 as equal. Signed and
// unsigned integers are one kind, as everywhere in the application (is_number_integer, the
// text form, the dump): "-0" is a signed 0 to nlohmann and may be an unsigned one here.
bool identical(const Json &a, const Json &b) {
    if (a.is_number_integer() && b.is_number_integer()) return a == b;
    if (a.type() != b.type()) return false;
    switch (a.type()) {
    case Json::value_t::object: {
        if (a.size() != b.size()) return false;
        auto i = a.begin();
        auto j = b.begin();
        for (; i != a.end(); ++i, ++j)
            if (i.key() != j.key() || !identical(*i, *j)) return false;
        return true;
    }
    case Json::value_t::array: {
        if (a.size() != b.size()) return false;
        for (std::size_t k = 0; k < a.size(); ++k)
            if (!identical(a[k], b[k])) return false;
        return true;
    }
    case Json::value_t::number_float: {
        const double x = a.get<double>();
        const double y = b.get<double>();
        return x == y && std::signbit(x) == std::signbit(y);
    }
    default:
        return a == b;
    }
}

// How deep arrays and objects nest in the value (an empty text's value: 0).
int depthOf(const Json &value) {
    if (!value.is_structured()) return 0;
    int deepest = 0;
    for (const auto &item : value)
        deepest = std::max(deepest, depthOf(item));
    return deepest + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string text(reinterpret_cast<const char *>(data), size);
    std::optional<Json> judged;
    try {
        judged = Json::parse(text);
    } catch (const Json::exception &) {
    }
    // nlohmann's parser stops at a NUL byte and ignores what follows; JSON text has none.
    if (text.find('\0') != std::string::npos) judged.reset();
    const bool tooDeep = judged && depthOf(*judged) > maxJsonDepth;

    // The shared parser: nlohmann's value, or a refusal exactly where nlohmann refuses or the
    // value is too deep.
    try {
        bool namesDistinct = false;
        const Json parsed = parseJsonText(text, &namesDistinct);
        check(judged.has_value(), "the parser accepts only what nlohmann accepts", text);
        check(!tooDeep, "the parser refuses a value nested too deeply", text);
        check(identical(parsed, *judged), "the parser builds nlohmann's value", parsed.dump() + "\n" + judged->dump());
        // A text the cache would store as it came is exactly what the value's dump writes.
        if (namesDistinct && isDumpOfItsValue(text))
            check(parsed.dump() == text, "a text taken for its value's dump is that dump", parsed.dump() + "\n" + text);
    } catch (const JsonTextRefused &refused) {
        check(!judged || tooDeep, "the parser refuses only what nlohmann refuses, or what is too deep",
              std::string(refused.what()) + "\n" + text);
    }

    // The same text parsed where it lies, behind it bytes that would change any text they
    // were part of: the same value or the same refusal.
    std::vector<char> lying(text.begin(), text.end());
    lying.insert(lying.end(), jsonTextPadding, '"');
    std::optional<Json> inPlace;
    try {
        inPlace = parseJsonTextInPlace(std::string_view(lying.data(), text.size()));
    } catch (const JsonTextRefused &) {
    }
    check(inPlace.has_value() == (judged && !tooDeep), "the parse in place accepts what the copy accepts", text);
    if (inPlace) check(identical(*inPlace, *judged), "the parse in place builds nlohmann's value", text);

    // The same text as the desk the session holds, its bills and tickets kept as text: the same
    // value or the same refusal, and as its text the value's dump.
    std::optional<DeskDocument> desk;
    bool deskNamesDistinct = false;
    try {
        desk = DeskDocument::parse(std::string_view(lying.data(), text.size()), &deskNamesDistinct);
    } catch (const JsonTextRefused &) {
    }
    check(desk.has_value() == (judged && !tooDeep), "the desk's parse accepts what nlohmann accepts", text);
    if (desk) {
        check(identical(desk->toJson(), *judged), "the desk holds nlohmann's value", text);
        // Its text reads back as the value; it is the value's dump unless a bill taken as it
        // lay repeats a name.
        const std::string deskText = desk->dump();
        check(identical(parseJsonText(deskText), *judged), "the desk's text reads as its value",
              deskText + "\n" + text);
        bool namesDistinct = false;
        (void)parseJsonText(text, &namesDistinct);
        if (namesDistinct)
            check(deskText == judged->dump(), "the desk's text is its value's dump", deskText + "\n" + text);
        if (deskNamesDistinct && isDumpOfItsValue(text))
            check(deskText == text, "a desk taken for its value's dump is that dump", text);
    }

    // The reply decoding on the same bytes.
    const bool markFirst = std::string_view(text).starts_with("\xEF\xBB\xBF");
    try {
        const Json decoded = decodeReply(200, QByteArray("application/json"), fuzz::bytes(data, size));
        if (text.empty()) {
            check(decoded == Json::object(), "an empty body is an empty object");
            return 0;
        }
        check(judged && !tooDeep && !markFirst, "the decoding accepts only what nlohmann accepts", text);
        check(identical(decoded, *judged), "the decoding builds nlohmann's value",
              decoded.dump() + "\n" + judged->dump());
    } catch (const FormatFailure &failure) {
        check(!judged || tooDeep || markFirst, "the decoding refuses only what nlohmann refuses",
              std::string(failure.what()) + "\n" + text);
    } catch (const TypeFailure &) {
        check(judged && !tooDeep && !markFirst && !judged->is_object(), "a type failure only for a readable non-object",
              text);
    }
    return 0;
}
