#include "cache/sqlite_worker.h"

#include <chrono>

#ifdef __linux__
#include <pthread.h>
#endif

namespace tavero {

SqliteWorker::SqliteWorker()
    : m_thread([this] {
#ifdef __linux__
          pthread_setname_np(pthread_self(), "tavero-sqlite");
#endif
          std::unique_lock lock(m_mutex);
          for (;;) {
              if (m_jobs.empty() && !m_stopping) {
                  // Callers issue their statements one after another (boot reads five keys):
                  // look out briefly for the next job before sleeping, which saves waking
                  // this thread again, the larger part of a small read's cost.
                  lock.unlock();
                  const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
                  while (m_queued.load(std::memory_order_acquire) == 0 && std::chrono::steady_clock::now() < until)
                      std::this_thread::yield();
                  lock.lock();
              }
              m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
              if (m_jobs.empty()) return; // stopping, and nothing left to run
              std::function<void()> job = std::move(m_jobs.front());
              m_jobs.pop_front();
              m_queued.fetch_sub(1, std::memory_order_release);
              lock.unlock();
              job();
              job = nullptr; // its captures go on this thread, before the next job
              lock.lock();
          }
      }) {
}

SqliteWorker::~SqliteWorker() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    m_thread.join();
}

void SqliteWorker::post(std::function<void()> job) {
    {
        std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
        m_queued.fetch_add(1, std::memory_order_release);
    }
    m_wake.notify_one();
}

QObject *SqliteWorker::resumerOfThisThread() {
    // Made once per calling thread and never deleted: a resumption may still be queued to
    // it while the process ends, and deleting it then would touch Qt's ended thread data.
    static thread_local auto *const resumer = new QObject;
    return resumer;
}

} // namespace tavero
