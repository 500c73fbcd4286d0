#include "api/text_form.h"

#include <charconv>
#include <string>

namespace tavero {
namespace {

// The shortest decimal that reads back to the same double, written out in full (no
// exponent) with at least one digit after the point: 1e15 is "1000000000000000.0", 1e-7 is
// "0.0000001". The shortest digits come from the scientific form; the point is then placed
// by hand, because the fixed form prints a large number's exact binary value instead.
QString realText(double value) {
    char buffer[64];
    const auto written = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
    const std::string scientific(buffer, written.ptr);
    const std::size_t e = scientific.find('e');
    const bool negative = scientific.front() == '-';
    std::string digits;
    for (std::size_t i = negative ? 1 : 0; i < e; ++i)
        if (scientific[i] != '.') digits += scientific[i];
    const int exponent = std::stoi(scientific.substr(e + 1));

    // The point stands after `pointAt` digits of `digits`; pad with zeros on either side.
    const int pointAt = exponent + 1;
    std::string text;
    if (pointAt <= 0) {
        text = "0." + std::string(static_cast<std::size_t>(-pointAt), '0') + digits;
    } else if (static_cast<std::size_t>(pointAt) >= digits.size()) {
        text = digits + std::string(static_cast<std::size_t>(pointAt) - digits.size(), '0') + ".0";
    } else {
        text = digits.substr(0, static_cast<std::size_t>(pointAt)) + "." +
               digits.substr(static_cast<std::size_t>(pointAt));
    }
    return QString::fromStdString(negative ? "-" + text : text);
}

} // namespace

QString textForm(const Json &value) {
    switch (value.type()) {
    case Json::value_t::string:
        return QString::fromStdString(value.get_ref<const std::string &>());
    case Json::value_t::number_integer:
        return QString::number(value.get<std::int64_t>());
    case Json::value_t::number_unsigned:
        return QString::number(value.get<std::uint64_t>());
    case Json::value_t::boolean:
        return value.get<bool>() ? QStringLiteral("true") : QStringLiteral("false");
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::number_float:
        return realText(value.get<double>());
    default:
        return QString::fromStdString(value.dump(-1, ' ', false, Json::error_handler_t::replace));
    }
}

const Json *member(const Json &object, const char *key) {
    if (!object.is_object()) return nullptr;
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return nullptr;
    return &*it;
}

QString memberText(const Json &object, const char *key, const QString &fallback) {
    const Json *value = member(object, key);
    return value ? textForm(*value) : fallback;
}

} // namespace tavero
