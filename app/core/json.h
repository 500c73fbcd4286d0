#pragma once

#include <nlohmann/json.hpp>

#include <string>

namespace tavero {

// Every JSON value of the application: members keep the order in which they were inserted,
// so documents from the service are cached and sent exactly as they arrived.
using Json = nlohmann::ordered_json;

// What kind of value this is, in words a failure text can use: "an array", "a text",
// "a number", "true", "null" ("The reply's \"user\" is a number, not an object.").
[[nodiscard]] inline std::string kindInWords(const Json &value) {
    switch (value.type()) {
    case Json::value_t::object:
        return "an object";
    case Json::value_t::array:
        return "an array";
    case Json::value_t::string:
        return "a text";
    case Json::value_t::boolean:
        return value.get<bool>() ? "true" : "false";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
    case Json::value_t::number_float:
        return "a number";
    case Json::value_t::null:
        return "null";
    default:
        return "an unreadable value";
    }
}

} // namespace tavero
