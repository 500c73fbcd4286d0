#pragma once

#include <QObject>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <coroutine>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <type_traits>

namespace tavero {

// One background thread on which every database statement runs, in the order submitted.
//
// `run(job)` gives an awaitable: awaiting it queues the job, and once the job has run the
// awaiting coroutine resumes on its own thread's event loop with the job's result, moved
// out of the worker (never copied), or with its exception. One trip to the thread and one
// back per call: a small read costs little more than the statement itself.
//
// A small job ends within microseconds, sooner than the caller's event loop could be woken
// for it, so the caller first watches for the end for up to 50 µs and then goes on without
// suspending; a longer job (a large document) resumes it through the event loop.
class SqliteWorker {
    template <typename Result> struct Outcome;

public:
    SqliteWorker();
    // Jobs already queued still run; then the thread ends.
    ~SqliteWorker();
    SqliteWorker(const SqliteWorker &) = delete;
    SqliteWorker &operator=(const SqliteWorker &) = delete;

    template <typename Job> class Call;

    template <typename Job> [[nodiscard]] Call<Job> run(Job job) { return Call<Job>(*this, std::move(job)); }

    // Queues a job whose outcome nobody awaits.
    void post(std::function<void()> job);

private:
    // Where a finished job resumes its caller: an object of the caller's thread.
    static QObject *resumerOfThisThread();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::function<void()>> m_jobs;
    std::atomic<std::size_t> m_queued{0}; // m_jobs.size(), readable without the lock
    bool m_stopping = false;
    std::thread m_thread; // last: starts once the queue exists
};

// What a job left, shared by the worker (which fills it) and the awaiting coroutine (which
// takes it). `abandoned` is set when the awaiting coroutine is destroyed before the job
// ended; it is read and written on the caller's thread only.
template <typename Result> struct SqliteWorker::Outcome {
    enum State { Watched, Parked, Done };
    std::conditional_t<std::is_void_v<Result>, bool, std::optional<Result>> value{};
    std::exception_ptr failure;
    std::coroutine_handle<> caller;
    // Watched: the caller is watching for the end; Parked: it suspended, so the worker
    // resumes it through its event loop; Done: the job ended while it watched.
    std::atomic<int> state{Watched};
    bool abandoned = false;
};

template <typename Job> class SqliteWorker::Call {
public:
    using Result = std::invoke_result_t<Job &>;

    Call(SqliteWorker &worker, Job job) : m_worker(&worker), m_job(std::move(job)) {}
    Call(Call &&) noexcept = default;
    Call &operator=(Call &&) noexcept = default;
    ~Call() {
        if (m_outcome) m_outcome->abandoned = true;
    }

    bool await_ready() const noexcept { return false; }

    bool await_suspend(std::coroutine_handle<> caller) {
        using State = typename Outcome<Result>::State;
        m_outcome = std::make_shared<Outcome<Result>>();
        m_outcome->caller = caller;
        // The job moves to the worker, so what it holds (a large document to write, say) is
        // freed there, not on the caller's thread.
        m_worker->post([job = std::move(m_job), outcome = m_outcome, resumer = resumerOfThisThread()]() mutable {
            try {
                if constexpr (std::is_void_v<Result>)
                    job();
                else
                    outcome->value.emplace(job());
            } catch (...) {
                outcome->failure = std::current_exception();
            }
            if (outcome->state.exchange(State::Done, std::memory_order_acq_rel) != State::Parked) return;
            QMetaObject::invokeMethod(
                resumer,
                [outcome] {
                    if (!outcome->abandoned) outcome->caller.resume();
                },
                Qt::QueuedConnection);
        });
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
        while (std::chrono::steady_clock::now() < until)
            if (m_outcome->state.load(std::memory_order_acquire) == State::Done) return false;
        int watched = State::Watched;
        // Parked unless the job ended meanwhile: then there is nothing to wait for.
        return m_outcome->state.compare_exchange_strong(watched, State::Parked, std::memory_order_acq_rel);
    }

    Result await_resume() {
        const std::shared_ptr<Outcome<Result>> outcome = std::exchange(m_outcome, nullptr);
        if (outcome->failure) std::rethrow_exception(outcome->failure);
        if constexpr (!std::is_void_v<Result>) return std::move(*outcome->value);
    }

private:
    SqliteWorker *m_worker;
    Job m_job;
    std::shared_ptr<Outcome<Result>> m_outcome;
};

} // namespace tavero
