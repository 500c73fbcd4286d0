#include "core/free_aside.h"
#include "core/job_threads.h"
#include "core/json.h"

#include "support/wait_for.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <memory>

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

} // namespace
} // namespace tavero
