#pragma once

#include "core/app_export.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <new>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

namespace tavero {

// A job that is kept inside the object itself when it is small, as a quick job is: a block
// that one thread allocates and another frees is the slow path of glibc's allocator on both
// sides (the giver's cache of free blocks stays empty, the runner's full), and a small job's
// every block would take it. Larger jobs live on the heap.
class LaneJob {
public:
    static constexpr std::size_t inlineBytes = 192;

    template <typename Job, typename = std::enable_if_t<!std::is_same_v<std::decay_t<Job>, LaneJob>>>
    explicit LaneJob(Job &&job) {
        using Stored = std::decay_t<Job>;
        if constexpr (sizeof(Stored) <= inlineBytes && alignof(Stored) <= alignof(std::max_align_t) &&
                      std::is_nothrow_move_constructible_v<Stored>) {
            new (m_storage) Stored(std::forward<Job>(job));
            m_operations = &inlineOperations<Stored>;
        } else {
            *reinterpret_cast<Stored **>(m_storage) = new Stored(std::forward<Job>(job));
            m_operations = &heapOperations<Stored>;
        }
    }
    LaneJob(LaneJob &&other) noexcept : m_operations(other.m_operations) {
        if (m_operations) m_operations->move(other.m_storage, m_storage);
        other.m_operations = nullptr;
    }
    LaneJob &operator=(LaneJob &&) = delete;
    LaneJob(const LaneJob &) = delete;
    LaneJob &operator=(const LaneJob &) = delete;
    ~LaneJob() {
        if (m_operations) m_operations->destroy(m_storage);
    }

    void operator()() { m_operations->run(m_storage); }
    // Frees the job and what it holds, at once rather than when the object goes.
    void release() noexcept {
        if (m_operations) m_operations->destroy(m_storage);
        m_operations = nullptr;
    }

private:
    struct Operations {
        void (*run)(void *storage);
        void (*move)(void *from, void *to) noexcept;
        void (*destroy)(void *storage) noexcept;
    };
    template <typename Stored>
    static constexpr Operations inlineOperations = {
        [](void *storage) { (*static_cast<Stored *>(storage))(); },
        [](void *from, void *to) noexcept {
            new (to) Stored(std::move(*static_cast<Stored *>(from)));
            static_cast<Stored *>(from)->~Stored();
        },
        [](void *storage) noexcept { static_cast<Stored *>(storage)->~Stored(); }};
    template <typename Stored>
    static constexpr Operations heapOperations = {
        [](void *storage) { (**static_cast<Stored **>(storage))(); },
        [](void *from, void *to) noexcept { *static_cast<Stored **>(to) = *static_cast<Stored **>(from); },
        [](void *storage) noexcept { delete *static_cast<Stored **>(storage); }};

    alignas(std::max_align_t) unsigned char m_storage[inlineBytes];
    const Operations *m_operations = nullptr;
};

// One thread of its own that runs jobs one at a time, in the order they were given, whoever
// gave them. A job given while the thread runs or has just run another is taken without
// waking it: after each job the thread watches for the next for a while (callers give small
// jobs one after another) before it sleeps. Giving a job allocates nothing once the queue has
// grown to the most jobs ever waiting at once.
class TAVERO_APP_EXPORT JobLane {
public:
    JobLane();
    // Runs every job given, then ends the thread.
    ~JobLane();
    JobLane(const JobLane &) = delete;
    JobLane &operator=(const JobLane &) = delete;

    // The job runs on the lane's thread and is freed there, before the next one runs.
    void post(LaneJob job);
    // Blocks until every job given so far has run. Not from one of the lane's own jobs.
    void waitForDone();

    // One round of watching another thread for something that takes microseconds.
    static void pauseWhileWatching();

private:
    void runJobs();
    // Waits briefly for a job beyond the first `taken` given.
    void lookOutForNext(std::size_t taken) const;

    std::mutex m_mutex;
    std::condition_variable m_wake; // the thread: a job was given, or the lane ends
    std::vector<LaneJob> m_given;   // under m_mutex; swapped with the thread's own, so both keep their room
    bool m_sleeping = false;        // under m_mutex
    bool m_ending = false;          // under m_mutex
    std::atomic<std::size_t> m_givenCount{0};
    std::thread m_thread;
};

} // namespace tavero
