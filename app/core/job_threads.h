#pragma once

#include "core/app_export.h"
#include "core/job_lane.h"

#include <QObject>
#include <QThreadPool>

#include <atomic>
#include <chrono>
#include <coroutine>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace tavero {

// Threads that run jobs off the caller's thread: the one way the application hands work to
// another thread and resumes the coroutine that waits for it.
//
// `run(job)` gives an awaitable: awaiting it hands the job to a thread, and once the job has
// run the awaiting coroutine resumes on its own thread's event loop with the job's result,
// moved out of the job (never copied), or with its exception. The job and what it holds are
// freed on the thread that ran it. `post(job)` runs a job that nobody awaits.
//
// The quick thread is for jobs that end within microseconds (a small cache read), sooner than
// an event loop can be woken for them: the awaiting thread first watches for the end for up
// to 50 µs and goes on without suspending, and the thread looks out for the next job before it
// sleeps (JobLane). Both save a wake-up of a sleeping thread, the larger part of a small job's
// cost: a small cache read, awaited in a row, takes 4-8 µs with them and 90-100 µs
// without (bench/cache_bench, 15 cores at load 4-7). A job given to it takes no queue entry
// of its own from the heap: a block that one thread allocates and another frees is the slow
// path of glibc's allocator.
class TAVERO_APP_EXPORT JobThreads {
public:
    explicit JobThreads(int maxThreads);
    // One thread of its own for quick jobs, run one at a time in the order given.
    static std::unique_ptr<JobThreads> quickThread();
    // Waits until every job given has run.
    ~JobThreads();
    JobThreads(const JobThreads &) = delete;
    JobThreads &operator=(const JobThreads &) = delete;

    // The threads of the process's global pool, for work of no particular owner.
    static JobThreads &shared();
    // Threads at idle priority, for freeing that nobody waits for: they yield to every thread
    // with work that someone does wait for (the UI, the renderer's threads, a sync). Without
    // privileges a thread cannot raise its priority again, so these threads run nothing else.
    static JobThreads &idle();

    template <typename Job> class Call;

    template <typename Job> [[nodiscard]] Call<Job> run(Job job) { return Call<Job>(*this, std::move(job)); }

    template <typename Job> void post(Job job) {
        if (m_lane) {
            m_lane->post(LaneJob(std::move(job)));
            return;
        }
        m_pool->start([this, job = std::optional<Job>(std::move(job))]() mutable {
            if (m_atIdlePriority) lowerThisThreadToIdle();
            (*job)();
            job.reset(); // what it holds goes on this thread, before the next job
        });
    }

    // Blocks until every job given so far has run.
    void waitForDone();

private:
    struct SharedPool {};
    explicit JobThreads(SharedPool);
    struct OwnLane {};
    explicit JobThreads(OwnLane);
    struct IdlePool {};
    explicit JobThreads(IdlePool);
    static void lowerThisThreadToIdle();

    // Where a finished job resumes its caller: an object of the caller's thread.
    static QObject *resumerOfThisThread();
    [[nodiscard]] std::chrono::microseconds callerWatch() const;

    std::unique_ptr<QThreadPool> m_ownPool;
    QThreadPool *m_pool = nullptr;
    std::unique_ptr<JobLane> m_lane; // the quick thread; then there is no pool
    bool m_atIdlePriority = false;
};

template <typename Job> class JobThreads::Call {
    using Result = std::invoke_result_t<Job &>;

    // What the job left, shared by the thread that fills it and the awaiting coroutine that
    // takes it. `abandoned` is set when the awaiting coroutine is destroyed before the job
    // ended; it is read and written on the caller's thread only.
    struct Outcome {
        enum State { Watched, Parked, Done };
        std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
        std::exception_ptr failure;
        std::coroutine_handle<> caller;
        // Watched: the caller is watching for the end; Parked: it suspended, so the thread
        // resumes it through its event loop; Done: the job ended while it watched.
        std::atomic<int> state{Watched};
        bool abandoned = false;
    };

public:
    Call(JobThreads &threads, Job job) : m_threads(&threads), m_job(std::move(job)) {}
    // `tail` runs on the job's thread once the caller has its result, before the thread's
    // next job: work that must follow the job but that nobody need wait for.
    Call &&then(std::function<void()> tail) && {
        m_tail = std::move(tail);
        return std::move(*this);
    }
    Call(Call &&) noexcept = default;
    Call &operator=(Call &&) noexcept = default;
    ~Call() {
        if (m_outcome) m_outcome->abandoned = true;
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> caller) {
        m_outcome = std::make_shared<Outcome>();
        m_outcome->caller = caller;
        m_threads->post([job = std::move(m_job), tail = std::move(m_tail), outcome = m_outcome,
                         resumer = resumerOfThisThread()]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    job();
                else
                    outcome->value.emplace(job());
            } catch (...) {
                outcome->failure = std::current_exception();
            }
            if (outcome->state.exchange(Outcome::Done, std::memory_order_acq_rel) == Outcome::Parked)
                QMetaObject::invokeMethod(
                    resumer,
                    [outcome] {
                        if (!outcome->abandoned) outcome->caller.resume();
                    },
                    Qt::QueuedConnection);
            if (tail) tail();
        });
        const auto watch = m_threads->callerWatch();
        if (watch.count() > 0) {
            const auto until = std::chrono::steady_clock::now() + watch;
            while (std::chrono::steady_clock::now() < until) {
                if (m_outcome->state.load(std::memory_order_acquire) == Outcome::Done) return false;
                JobLane::pauseWhileWatching();
            }
        }
        int watched = Outcome::Watched;
        // Parked unless the job ended meanwhile: then there is nothing to wait for.
        return m_outcome->state.compare_exchange_strong(watched, Outcome::Parked, std::memory_order_acq_rel);
    }

    Result await_resume() {
        const std::shared_ptr<Outcome> outcome = std::exchange(m_outcome, nullptr);
        if (outcome->failure) std::rethrow_exception(outcome->failure);
        if constexpr (!std::is_void_v<Result>) return std::move(*outcome->value);
    }

private:
    JobThreads *m_threads;
    Job m_job;
    std::function<void()> m_tail;
    std::shared_ptr<Outcome> m_outcome;
};

} // namespace tavero
