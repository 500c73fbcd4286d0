#include "core/free_aside.h"
#include "core/job_threads.h"
#include "core/json.h"

#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <QThread>

#include <sched.h>

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace tavero {
namespace {

// A thread's scheduling policy can be lowered to idle but, without privileges, never raised
// again: freeing happens on threads of its own, and the threads others wait for stay as they
// were, however much was freed meanwhile.
TEST(JobThreadsTest, FreeingRunsOnIdleThreadsAndLeavesTheSharedThreadsAsTheyWere) {
#ifndef SCHED_IDLE
    GTEST_SKIP() << "skipped: no idle scheduling class here";
#else
    const auto policyOn = [](JobThreads &threads) {
        return test::waitFor([&threads]() -> QCoro::Task<int> {
            co_return co_await threads.run([] { return sched_getscheduler(0); });
        }());
    };
    const int before = policyOn(JobThreads::shared());
    for (int round = 0; round < 8; ++round) {
        Json bills = Json::array();
        for (int i = 0; i < 5000; ++i)
            bills.push_back({{"table", "T" + std::to_string(i)}});
        freeAside(std::make_shared<const Json>(Json{{"orders", std::move(bills)}}));
    }
    JobThreads::idle().waitForDone();
    EXPECT_EQ(policyOn(JobThreads::idle()), SCHED_IDLE);
    for (int i = 0; i < 32; ++i)
        EXPECT_EQ(policyOn(JobThreads::shared()), before);
#endif
}

// The cache's one thread: jobs given from several threads at once run one at a time in the
// order given, small and large ones alike (a large job does not fit in the queue's own room),
// each awaiting caller resumes on its own thread with its job's result or failure, and ending
// the thread first runs every job already given.
TEST(JobThreadsTest, TheQuickThreadRunsJobsOneAtATimeInTheOrderGiven) {
    std::mutex mutex;
    std::vector<std::string> ran;
    std::atomic<int> running{0};
    bool overlapped = false;
    auto threads = JobThreads::quickThread();
    const auto note = [&](std::string what) {
        if (running.fetch_add(1) != 0) overlapped = true;
        QThread::usleep(20);
        {
            const std::lock_guard lock(mutex);
            ran.push_back(std::move(what));
        }
        running.fetch_sub(1);
    };
    std::thread other([&] {
        for (int i = 0; i < 200; ++i)
            threads->post([&note, i] { note("other " + std::to_string(i)); });
    });
    const std::array<char, 4096> large{'x'};
    const auto awaiting = [&]() -> QCoro::Task<std::vector<std::string>> {
        std::vector<std::string> results;
        for (int i = 0; i < 100; ++i) {
            const Qt::HANDLE caller = QThread::currentThreadId();
            auto job = threads->run([&note, i, large] {
                note("awaited " + std::to_string(i));
                return std::string(1, large[0]) + std::to_string(i);
            });
            results.push_back(co_await std::move(job));
            EXPECT_EQ(QThread::currentThreadId(), caller);
        }
        try {
            auto refused = threads->run([]() -> int { throw std::runtime_error("refused"); });
            co_await std::move(refused);
            ADD_FAILURE() << "the job's failure did not reach its caller";
        } catch (const std::runtime_error &failure) {
            EXPECT_STREQ(failure.what(), "refused");
        }
        co_return results;
    };
    const std::vector<std::string> results = test::waitFor(awaiting());
    other.join();
    for (int i = 0; i < 100; ++i)
        threads->post([&note, i] { note("last " + std::to_string(i)); });
    threads.reset();

    EXPECT_FALSE(overlapped);
    ASSERT_EQ(ran.size(), 400U);
    ASSERT_EQ(results.size(), 100U);
    EXPECT_EQ(results[99], "x99");
    int next[3] = {0, 0, 0};
    const std::string kinds[3] = {"other ", "awaited ", "last "};
    for (const std::string &entry : ran) {
        for (int kind = 0; kind < 3; ++kind) {
            if (entry.rfind(kinds[kind], 0) == 0) {
                EXPECT_EQ(entry, kinds[kind] + std::to_string(next[kind]++));
            }
        }
    }
    EXPECT_EQ(ran.back(), "last 99");
}

} // namespace
} // namespace tavero
