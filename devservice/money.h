#pragma once

#include <cstdint>
#include <string>

namespace tavero::devservice {

// Digits grouped the Indian way: the last three together, then pairs (12,34,567).
std::string groupIndian(std::int64_t value);

// A whole-rupee amount as the desk shows it: "₹1,24,500".
std::string rupeeLabel(std::int64_t rupees);

} // namespace tavero::devservice
