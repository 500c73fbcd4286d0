#include "core/job_threads.h"

#include <QThread>

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <thread>

namespace tavero {

JobThreads::JobThreads(int maxThreads) : m_ownPool(std::make_unique<QThreadPool>()), m_pool(m_ownPool.get()) {
    m_pool->setMaxThreadCount(maxThreads);
}

JobThreads::JobThreads(OwnLane) : m_lane(std::make_unique<JobLane>()) {}

std::unique_ptr<JobThreads> JobThreads::quickThread() { return std::unique_ptr<JobThreads>(new JobThreads(OwnLane{})); }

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

void JobThreads::waitForDone() {
    if (m_lane)
        m_lane->waitForDone();
    else
        m_pool->waitForDone();
}

std::chrono::microseconds JobThreads::callerWatch() const {
    return m_lane ? std::chrono::microseconds(50) : std::chrono::microseconds(0);
}

QObject *JobThreads::resumerOfThisThread() {
    // Made once per calling thread and never deleted: a resumption may still be queued to it
    // while the process ends, and deleting it then would touch Qt's ended thread data.
    static thread_local auto *const resumer = new QObject;
    return resumer;
}

} // namespace tavero
