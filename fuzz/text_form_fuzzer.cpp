// The text form of JSON values. Input: JSON text, whose scalars are all checked; the first
// eight bytes also make one double of any value. Properties: a text is itself, an integer its
// plain decimal, a truth value its word; a real is written without an exponent, with at least
// one digit after the point, in its shortest digits, and reads back to the same double.
#include "api/text_form.h"
#include "fuzz_support.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

using namespace tavero;
using tavero::fuzz::check;

namespace {

// The significant digits of a decimal text: no sign, point or leading and trailing zeros.
std::string significantDigits(const std::string &text) {
    std::string digits;
    for (const char c : text)
        if (c >= '0' && c <= '9') digits += c;
    const auto first = digits.find_first_not_of('0');
    if (first == std::string::npos) return "0";
    digits.erase(0, first);
    digits.erase(digits.find_last_not_of('0') + 1);
    return digits;
}

void checkReal(double value) {
    const std::string text = textForm(Json(value)).toStdString();
    static const std::regex plainDecimal(R"(-?\d+\.\d+)");
    check(std::regex_match(text, plainDecimal), "a real is plain decimal with a digit after the point", text);
    check(std::strtod(text.c_str(), nullptr) == value, "a real reads back to the same value", text);
    char shortest[64];
    const auto written = std::to_chars(shortest, shortest + sizeof shortest, value, std::chars_format::scientific);
    const std::string scientific(shortest, written.ptr);
    check(significantDigits(text) == significantDigits(scientific.substr(0, scientific.find('e'))),
          "a real has its shortest digits", text + " vs " + scientific);
}

void checkValue(const Json &value) {
    switch (value.type()) {
    case Json::value_t::string:
        check(textForm(value) == QString::fromStdString(value.get<std::string>()), "a text is itself");
        break;
    case Json::value_t::number_integer:
        check(textForm(value) == QString::fromStdString(std::to_string(value.get<std::int64_t>())),
              "an integer is its decimal");
        break;
    case Json::value_t::number_unsigned:
        check(textForm(value) == QString::fromStdString(std::to_string(value.get<std::uint64_t>())),
              "an integer is its decimal");
        break;
    case Json::value_t::boolean:
        check(textForm(value) == (value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false")),
              "truth values are words");
        break;
    case Json::value_t::number_float:
        checkReal(value.get<double>());
        break;
    case Json::value_t::array:
    case Json::value_t::object:
        (void)textForm(value); // the compact JSON text; never shown by a screen
        for (const Json &element : value)
            checkValue(element);
        break;
    default:
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    if (size >= sizeof(double)) {
        double value;
        std::memcpy(&value, data, sizeof value);
        if (std::isfinite(value)) checkReal(value);
    }
    const Json doc = Json::parse(data, data + size, nullptr, false);
    if (!doc.is_discarded()) checkValue(doc);
    return 0;
}
