/*
 * Splits an index range into chunks that threads claim from one atomic counter. The caller and its
 * helpers run the same loop over one shared state, which counts finished chunks and keeps the
 * first exception; the caller then waits on that count and rethrows.
 */
#include "core/parallel_chunks.h"

#include "core/job_threads.h"

#include <QThread>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <memory>
#include <mutex>

namespace tavero {

void forEachChunk(std::size_t count, std::size_t chunkSize, const std::function<void(std::size_t, std::size_t)> &work) {
    forEachChunk(count, chunkSize, work, JobThreads::shared());
}

void forEachChunk(std::size_t count, std::size_t chunkSize, const std::function<void(std::size_t, std::size_t)> &work,
                  JobThreads &threads) {
    if (count == 0) return;
    struct Shared {
        std::function<void(std::size_t, std::size_t)> work;
        std::size_t count;
        std::size_t chunkSize;
        std::size_t chunks;
        std::atomic<std::size_t> taken{0};
        std::mutex mutex;
        std::condition_variable allDone;
        std::size_t done = 0;       // under mutex
        std::exception_ptr failure; // the first chunk's failure, under mutex
        void run() {
            // A helper that starts late draws a number past the last chunk and leaves without
            // calling work.
            for (std::size_t chunk; (chunk = taken.fetch_add(1)) < chunks;) {
                std::exception_ptr failed;
                try {
                    work(chunk * chunkSize, std::min(count, (chunk + 1) * chunkSize));
                } catch (...) {
                    // Held so that the chunk is still counted below; otherwise the caller's wait
                    // would not end.
                    failed = std::current_exception();
                }
                const std::lock_guard lock(mutex);
                if (failed && !failure) failure = failed;
                if (++done == chunks) allDone.notify_all();
            }
        }
    };
    // Rounds up, and needs a nonzero chunkSize: 1000 by 300 gives 4 chunks, the last covering 900
    // to 1000.
    const std::size_t chunks = (count + chunkSize - 1) / chunkSize;
    if (chunks == 1) {
        work(0, count);
        return;
    }
    // Each posted job shares ownership, since it may start after this call has returned.
    auto shared = std::make_shared<Shared>();
    shared->work = work;
    shared->count = count;
    shared->chunkSize = chunkSize;
    shared->chunks = chunks;
    // One less because the caller works too: 4 chunks on 8 threads post 3 helpers.
    const std::size_t helpers = std::min(chunks, static_cast<std::size_t>(std::max(1, QThread::idealThreadCount()))) -
                                1;
    for (std::size_t h = 0; h < helpers; ++h)
        threads.post([shared] { shared->run(); });
    shared->run();
    std::unique_lock lock(shared->mutex);
    shared->allDone.wait(lock, [&] { return shared->done == shared->chunks; });
    if (shared->failure) std::rethrow_exception(shared->failure);
}

} // namespace tavero
