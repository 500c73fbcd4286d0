#pragma once

#include <chrono>
#include <cstdint>

namespace tavero::devservice {

// Wall-clock seconds since the epoch: the unit of every expiry the service stores.
inline std::int64_t nowSeconds() {
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace tavero::devservice
