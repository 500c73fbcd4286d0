#pragma once

#include "core/app_export.h"

#include "core/json.h"

#include <QString>

// What the login and signup screens make of the service's replies about one-time codes.
namespace tavero::screens {

// What the screen says after a code was requested, from the code-sent reply.
[[nodiscard]] TAVERO_APP_EXPORT QString codeSentNotice(const Json &reply);

// The proof of a verified phone. Throws TypeFailure when it is not a text, and
// ApiException("That code could not be verified.", 0) when it is missing or empty.
[[nodiscard]] TAVERO_APP_EXPORT QString proofFrom(const Json &reply);

} // namespace tavero::screens
