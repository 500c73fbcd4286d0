#pragma once

#include <QFuture>
#include <QObject>
#include <QPromise>
#include <QThread>

#include <exception>
#include <memory>
#include <type_traits>

namespace tavero {

// One background thread on which every database statement runs, in the order submitted.
// A job's result, or its exception, is delivered through a QFuture that the caller awaits
// on its own event loop.
class SqliteWorker {
public:
    SqliteWorker();
    ~SqliteWorker();
    SqliteWorker(const SqliteWorker &) = delete;
    SqliteWorker &operator=(const SqliteWorker &) = delete;

    template <typename Job>
    auto run(Job job) -> QFuture<std::invoke_result_t<Job>> {
        using Result = std::invoke_result_t<Job>;
        auto promise = std::make_shared<QPromise<Result>>();
        QFuture<Result> future = promise->future();
        promise->start();
        QMetaObject::invokeMethod(m_context, [promise, job = std::move(job)]() mutable {
            try {
                if constexpr (std::is_void_v<Result>) job();
                else promise->addResult(job());
            } catch (...) {
                promise->setException(std::current_exception());
            }
            promise->finish();
        }, Qt::QueuedConnection);
        return future;
    }

private:
    QThread m_thread;
    QObject *m_context; // lives on m_thread; jobs are queued to it
};

} // namespace tavero
