#pragma once

#include <cstddef>
#include <functional>

namespace tavero {

class JobThreads;

// Runs `work(first, end)` over [0, count) in chunks of `chunkSize`: the calling thread and
// threads of the global pool take chunks until none is left, and the call returns once every
// chunk has run. The calling thread waits only for chunks already taken, so a busy pool
// slows the work but never stalls it; a pool thread that starts after the last chunk was
// taken does nothing and touches nothing of the caller's. The first failure of a chunk is
// raised here once every chunk has ended.
void forEachChunk(std::size_t count, std::size_t chunkSize, const std::function<void(std::size_t, std::size_t)> &work);
// The same with the helping threads taken from `threads` instead of the global pool.
void forEachChunk(std::size_t count, std::size_t chunkSize, const std::function<void(std::size_t, std::size_t)> &work,
                  JobThreads &threads);

} // namespace tavero
