/*
 * Reads single members out of the service's JSON documents, checking each one's type before use.
 * statsView falls back to another object on an unexpected type, while optionalObject and
 * optionalText throw.
 */
#include "api/payloads.h"

#include "api/text_form.h"
#include "core/failures.h"

namespace tavero::payloads {

const Json &statsView(const Json *dashboard) {
    // Static because a reference to it is returned; the other returns refer into the caller's
    // dashboard and last only as long as it does.
    static const Json emptyObject = Json::object();
    if (!dashboard || !dashboard->is_object()) return emptyObject;
    if (const Json *stats = member(*dashboard, "stats"); stats && stats->is_object()) return *stats;
    return *dashboard;
}

std::optional<Json> optionalObject(const Json &reply, const char *key) {
    const Json *value = member(reply, key);
    if (!value) return std::nullopt;
    if (!value->is_object())
        throw TypeFailure(std::string("The reply's \"") + key + "\" is " + kindInWords(*value) + ", not an object.");
    return *value;
}

std::optional<QString> optionalText(const Json &reply, const char *key) {
    const Json *value = member(reply, key);
    if (!value) return std::nullopt;
    if (!value->is_string())
        throw TypeFailure(std::string("The reply's \"") + key + "\" is " + kindInWords(*value) + ", not a text.");
    return QString::fromStdString(value->get_ref<const std::string &>());
}

// Tests the type alone and never throws for a token of another type, unlike optionalText.
bool hasTokenText(const Json &reply) {
    const Json *token = member(reply, "token");
    return token && token->is_string();
}

} // namespace tavero::payloads
