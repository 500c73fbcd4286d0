#include "core/job_threads.h"

#include <QThread>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>

namespace tavero {

JobThreads::JobThreads(int maxThreads, Pace pace)
    : m_ownPool(std::make_unique<QThreadPool>()), m_pool(m_ownPool.get()), m_pace(pace) {
    m_pool->setMaxThreadCount(maxThreads);
    // A single thread is kept for the life of these threads: what its jobs share (a database
    // connection) stays with one thread.
    if (maxThreads == 1) m_pool->setExpiryTimeout(-1);
}

JobThreads::JobThreads(SharedPool) : m_pool(QThreadPool::globalInstance()) {}

JobThreads::~JobThreads() { waitForDone(); }

JobThreads &JobThreads::shared() {
    // Never destroyed: jobs of the global pool may still run while the process ends.
    static auto *const threads = new JobThreads(SharedPool{});
    return *threads;
}

JobThreads::JobThreads(IdlePool) : m_ownPool(std::make_unique<QThreadPool>()), m_pool(m_ownPool.get()) {
    m_pool->setMaxThreadCount(std::max(1, QThread::idealThreadCount()));
    m_atIdlePriority = true;
}

JobThreads &JobThreads::idle() {
    // Never destroyed, as the global pool: what they free may be let go while the process ends.
    static auto *const threads = new JobThreads(IdlePool{});
    return *threads;
}

void JobThreads::lowerThisThreadToIdle() {
#ifdef SCHED_IDLE
    const sched_param idle{};
    pthread_setschedparam(pthread_self(), SCHED_IDLE, &idle); // a hint: refused, the job still runs
#else
    QThread::currentThread()->setPriority(QThread::LowestPriority);
#endif
}

void JobThreads::waitForDone() { m_pool->waitForDone(); }

std::chrono::microseconds JobThreads::callerWatch() const {
    return m_pace == Pace::Quick ? std::chrono::microseconds(50) : std::chrono::microseconds(0);
}

void JobThreads::lookOutForNext() const {
    // The pool's thread, still busy with this job, takes a job given meanwhile from the pool's
    // queue without sleeping, and the giver wakes no thread.
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(200);
    while (m_waiting.load(std::memory_order_acquire) <= 0 && std::chrono::steady_clock::now() < until)
        pauseWhileWatching();
}

void JobThreads::pauseWhileWatching() {
    // A pause of the core is far shorter than a yield, a system call that costs about a
    // microsecond where nothing else waits to run; every few rounds the thread still yields,
    // so that on a busy machine the watching gives way to the work being watched for.
    thread_local unsigned rounds = 0;
    if (++rounds % 64 == 0) {
        std::this_thread::yield();
        return;
    }
#if defined(__x86_64__) || defined(__i386__)
    __builtin_ia32_pause();
#else
    std::this_thread::yield();
#endif
}

QObject *JobThreads::resumerOfThisThread() {
    // Made once per calling thread and never deleted: a resumption may still be queued to it
    // while the process ends, and deleting it then would touch Qt's ended thread data.
    static thread_local auto *const resumer = new QObject;
    return resumer;
}

} // namespace tavero
