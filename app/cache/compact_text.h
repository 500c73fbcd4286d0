#pragma once

#include "core/app_export.h"
#include "core/json.h"

#include <string>

namespace tavero {

// The JSON text the cache stores for `value`: exactly what value.dump() writes (compact,
// members in order, non-ASCII as itself), and the same failures. Long arrays are written in
// slices on pool threads and joined: one thread takes about 115 ms for a desk of 100,000
// bills, the larger part of a sync's cache write.
[[nodiscard]] TAVERO_APP_EXPORT std::string compactText(const Json &value);

} // namespace tavero
