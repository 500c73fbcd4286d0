#pragma once

#include "core/app_export.h"

#include "core/json.h"

#include <QString>

#include <optional>
#include <vector>

// How the application reads the documents of the service. Every reader is lenient: a
// missing (or null) member takes its default, and members marked as "any type" are shown
// in their text form. The session and the screens share these rules; how a screen words
// what it read (a bill's defaults, say) is the screen's own.
namespace tavero::payloads {

// The object holding the desk's figures and lists: the dashboard's "stats" member when that
// is an object, otherwise the dashboard itself; an empty object before the first sync.
[[nodiscard]] TAVERO_APP_EXPORT const Json &statsView(const Json *dashboard);

// The member `key` of a reply that must be an object when present. Absent or null gives
// nullopt; any other type throws TypeFailure.
[[nodiscard]] TAVERO_APP_EXPORT std::optional<Json> optionalObject(const Json &reply, const char *key);

// The member `key` of a reply that must be a text when present. Absent or null gives
// nullopt; any other type throws TypeFailure.
[[nodiscard]] TAVERO_APP_EXPORT std::optional<QString> optionalText(const Json &reply, const char *key);

// True when the reply's "token" is a text, the empty text included: the one form in which a
// code login counts.
[[nodiscard]] TAVERO_APP_EXPORT bool hasTokenText(const Json &reply);

} // namespace tavero::payloads
