#include "core/job_lane.h"

#include <chrono>
#include <future>

namespace tavero {

JobLane::JobLane() : m_thread([this] { runJobs(); }) {}

JobLane::~JobLane() {
    {
        const std::lock_guard lock(m_mutex);
        m_ending = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void JobLane::post(LaneJob job) {
    bool asleep = false;
    {
        const std::lock_guard lock(m_mutex);
        m_given.push_back(std::move(job));
        m_givenCount.fetch_add(1, std::memory_order_release);
        asleep = m_sleeping;
    }
    if (asleep) m_wake.notify_one();
}

void JobLane::waitForDone() {
    // Jobs run in order: once this one has run, so has every job given before it.
    std::promise<void> reached;
    std::future<void> done = reached.get_future();
    post(LaneJob([&reached] { reached.set_value(); }));
    done.wait();
}

void JobLane::runJobs() {
    std::vector<LaneJob> running;
    std::size_t taken = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            if (m_given.empty()) {
                if (m_ending) return;
                m_sleeping = true;
                m_wake.wait(lock, [this] { return !m_given.empty() || m_ending; });
                m_sleeping = false;
                if (m_given.empty()) return;
            }
            running.swap(m_given);
        }
        taken += running.size();
        for (LaneJob &job : running) {
            job();
            job.release();
        }
        running.clear();
        lookOutForNext(taken);
    }
}

void JobLane::lookOutForNext(std::size_t taken) const {
    // Callers give small jobs one after another (boot reads five keys): a job given within
    // this while is taken without a sleep and a wake-up, the larger part of a small job's cost.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (m_givenCount.load(std::memory_order_acquire) == taken && std::chrono::steady_clock::now() < until)
        pauseWhileWatching();
}

void JobLane::pauseWhileWatching() {
    // A pause of the core is far shorter than a yield, a system call that costs about a
    // microsecond where nothing else waits to run; every few rounds the thread still yields,
    // so that on a busy machine the watching gives way to the work being watched for.
    thread_local unsigned rounds = 0;
    if (++rounds % 512 == 0) {
        std::this_thread::yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

} // namespace tavero
