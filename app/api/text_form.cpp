#include "api/text_form.h"

namespace tavero {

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
        // The JSON writer prints the shortest text that reads back to the same double and
        // keeps a ".0" on whole numbers, which is exactly the display rule.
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
