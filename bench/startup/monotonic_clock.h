#pragma once

// The clock that the swap shim stamps its log with and that the probes read: times taken in
// a probe and in the program it started are compared with each other.

#include <cstdint>
#include <ctime>

namespace tavero::bench {

// CLOCK_MONOTONIC, in nanoseconds.
inline std::int64_t nowNs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

} // namespace tavero::bench
