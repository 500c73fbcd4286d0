#pragma once

#include <string>
#include <string_view>

// Checks on what people type into the app. The app itself checks nothing, so the service is
// where a malformed number or a short password is refused.
namespace tavero::devservice::validation {

// Ten digits, the first 6 to 9: an Indian mobile number without the +91 prefix.
bool isIndianMobile(std::string_view phone);

// Exactly six ASCII digits.
bool isSixDigitCode(std::string_view code);

// Something@something.something, with no spaces: enough to catch typing slips.
bool looksLikeEmail(std::string_view email);

// E-mail addresses are matched without regard to ASCII case.
std::string normaliseEmail(std::string_view email);

// The number of characters (Unicode code points) in UTF-8 text.
size_t characterCount(std::string_view utf8);

// Lower-case ASCII letters and digits joined by single dashes; "venue" when nothing is left.
std::string slugFor(std::string_view name);

} // namespace tavero::devservice::validation
