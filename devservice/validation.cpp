/*
 * Checks and reshapes typed text with functions that keep no state between calls. The checks for
 * digits work byte by byte on ASCII ranges, so digits of other scripts are refused, and the
 * rewriting functions return new strings and leave their input alone.
 */
#include "validation.h"

#include <algorithm>
#include <cctype>

namespace tavero::devservice::validation {
namespace {

// A plain range test is defined for negative char values too, which bytes of UTF-8 text can be,
// and does not depend on the locale.
bool isDigit(char c) { return c >= '0' && c <= '9'; }

} // namespace

bool isIndianMobile(std::string_view phone) {
    // The length comes first: it makes reading phone[0] valid when the text is empty.
    return phone.size() == 10 && phone[0] >= '6' && phone[0] <= '9' && std::all_of(phone.begin(), phone.end(), isDigit);
}

bool isSixDigitCode(std::string_view code) {
    return code.size() == 6 && std::all_of(code.begin(), code.end(), isDigit);
}

bool looksLikeEmail(std::string_view email) {
    if (email.find_first_of(" \t\r\n") != std::string_view::npos) return false;
    const auto at = email.find('@');
    if (at == 0 || at == std::string_view::npos || email.find('@', at + 1) != std::string_view::npos) return false;
    const std::string_view domain = email.substr(at + 1);
    const auto dot = domain.rfind('.');
    // Only the last dot is judged, so "mail.co.in" passes with its dot at 7 of 10 characters.
    // ".in" fails with the dot at 0, and "spice." because 5 + 1 is not below 6.
    return dot != std::string_view::npos && dot > 0 && dot + 1 < domain.size();
}

std::string normaliseEmail(std::string_view email) {
    std::string out(email);
    // The lambda takes unsigned char because std::tolower() is undefined for negative values other
    // than EOF.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

size_t characterCount(std::string_view utf8) {
    // Every code point has exactly one byte that is not a continuation byte (10xxxxxx).
    return static_cast<size_t>(
        std::count_if(utf8.begin(), utf8.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string slugFor(std::string_view name) {
    std::string slug;
    // A dash is only noted here and written before the next kept character, so a run of other
    // characters gives one dash and the end of the slug none.
    bool pendingDash = false;
    for (const char c : name) {
        const auto u = static_cast<unsigned char>(c);
        // The test below 0x80 drops every byte of a multi-byte character, whatever the locale
        // calls a letter.
        if (u < 0x80 && std::isalnum(u)) {
            if (pendingDash && !slug.empty()) slug += '-';
            pendingDash = false;
            slug += static_cast<char>(std::tolower(u));
        } else {
            pendingDash = true;
        }
    }
    return slug.empty() ? "venue" : slug;
}

} // namespace tavero::devservice::validation
