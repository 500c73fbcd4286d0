#pragma once

#include "core/app_export.h"

#include "core/json.h"

#include <QString>

namespace tavero {

// The one rule by which a JSON value becomes display text: a text unchanged, an integer in
// plain decimal, a real in its shortest round-trip decimal with at least one digit after the
// point (2.0, 2.5), true and false as words. Arrays and objects show as compact JSON.
[[nodiscard]] TAVERO_APP_EXPORT QString textForm(const Json &value);

// The member `key` of `object`, or nullptr when it is missing or null (null counts as absent),
// or when `object` is not an object at all.
[[nodiscard]] TAVERO_APP_EXPORT const Json *member(const Json &object, const char *key);

// The text form of member `key`, or `fallback` when the member is absent.
[[nodiscard]] TAVERO_APP_EXPORT QString memberText(const Json &object, const char *key, const QString &fallback = {});

} // namespace tavero
