#pragma once

#include "core/job_threads.h"
#include "core/json_text.h"

#include <memory>
#include <type_traits>
#include <vector>

#ifdef __GLIBC__
#include <malloc.h>
#endif

namespace tavero {

// A value with this many entries in its long lists (a desk of 25,000 bills and as many
// tickets), or a list of this many bytes, is large: freeing it hands memory back.
inline constexpr std::size_t muchFreedEntries = 50'000;
inline constexpr std::size_t muchFreedBytes = std::size_t{32} << 20;

// What freeing a document gives back, in entries of its long arrays (other shared values
// declare their own, found by their type).
[[nodiscard]] inline std::size_t freedEntries(const Json &document) { return longArrayElements(document); }

namespace detail {
template <typename T> struct IsSharedPtr : std::false_type {};
template <typename T> struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
} // namespace detail

// Drops `value`, and when that frees much (the last reference to a document or a desk, or a
// list of a thousand rows or more) frees it on an idle thread instead: a document of 100,000
// bills takes about 0.1 s to free, and a desk's rows milliseconds, which the UI thread need
// not spend. The value must be reachable from nowhere else, so any thread may free it.
//
// After a large value, that thread then hands the freed memory back to the system. glibc
// keeps freed memory in the arena of the thread that freed it, and documents are built, read
// and freed on different threads: without this, each sync of a large desk leaves the process
// larger. What a smaller desk frees stays for the next sync's document: faulting a desk of
// 10,000 bills (12 MB) in afresh took 3 ms of each Ctrl+R.
template <typename Value> void freeAside(Value value) {
    bool large = false;
    if constexpr (detail::IsSharedPtr<Value>::value) {
        if (!value || value.use_count() > 1) return;
        large = freedEntries(*value) >= muchFreedEntries;
    } else {
        if (value.size() < 1000) return;
        large = value.size() * sizeof(typename Value::value_type) >= muchFreedBytes;
    }
    JobThreads::idle().post([value = std::move(value), large]() mutable {
        value = Value();
#ifdef __GLIBC__
        if (large) malloc_trim(0);
#endif
    });
}

// Drops `value`, a result nobody wants any more, on an idle thread: the reply of a sync that
// a sign-out overtook may hold a whole desk.
template <typename Value> void dropAside(Value value) {
    JobThreads::idle().post([value = std::move(value)] {}); // a job is freed where it ran
}

// Hands the memory freed so far back to the system, on a pool thread: after a large read,
// whose text and parse were freed on the cache's thread (glibc keeps them in that thread's
// arena otherwise; about 20 MB after reading a desk of 100,000 bills).
inline void returnFreedMemory() {
#ifdef __GLIBC__
    QThreadPool::globalInstance()->start([] { malloc_trim(0); });
#endif
}

} // namespace tavero
