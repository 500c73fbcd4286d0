#include "money.h"

namespace tavero::devservice {

std::string groupIndian(std::int64_t value) {
    // Work on the magnitude as unsigned so the most negative value does not overflow.
    const bool negative = value < 0;
    const std::uint64_t magnitude = negative ? ~static_cast<std::uint64_t>(value) + 1
                                             : static_cast<std::uint64_t>(value);
    const std::string digits = std::to_string(magnitude);

    std::string grouped;
    const size_t n = digits.size();
    for (size_t i = 0; i < n; ++i) {
        const size_t remaining = n - i; // digits from here to the end
        if (i > 0 && (remaining == 3 || (remaining > 3 && (remaining - 3) % 2 == 0))) grouped += ',';
        grouped += digits[i];
    }
    return negative ? "-" + grouped : grouped;
}

std::string rupeeLabel(std::int64_t rupees) {
    if (rupees < 0) return "-\u20B9" + groupIndian(rupees).substr(1);
    return "\u20B9" + groupIndian(rupees);
}

} // namespace tavero::devservice
