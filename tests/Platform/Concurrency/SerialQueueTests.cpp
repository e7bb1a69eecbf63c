#include "Platform/Concurrency/SerialQueue.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(SerialQueueTest, RunsJobsOneAtATimeInTheOrderQueued) {
    SerialQueue queue;
    constexpr int producers = 4;
    constexpr int jobsEach = 250;
    std::vector<std::pair<int, int>> ran; // touched only by jobs, so unsynchronised on purpose
    {
        std::vector<std::jthread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&, p] {
                for (int i = 0; i < jobsEach; ++i)
                    queue.async([&ran, p, i] { ran.emplace_back(p, i); });
            });
    }
    const auto seen = queue.sync([&] { return ran; });
    ASSERT_EQ(seen.size(), std::size_t{producers * jobsEach});
    std::vector<int> nextOf(producers, 0);
    for (const auto& [p, i] : seen)
        EXPECT_EQ(i, nextOf[p]++) << "producer " << p;
}

TEST(SerialQueueTest, SyncReturnsTheResultOrRethrows) {
    SerialQueue queue;
    EXPECT_EQ(queue.sync([] { return 42; }), 42);
    int sideEffect = 0;
    queue.sync([&] { sideEffect = 1; });
    EXPECT_EQ(sideEffect, 1);
    EXPECT_THROW(queue.sync([]() -> int { throw std::logic_error("job failed"); }), std::logic_error);
    EXPECT_EQ(queue.sync([] { return 7; }), 7); // the worker survives a failed sync job
}

TEST(SerialQueueTest, SyncFromTheQueueItselfRunsInline) {
    SerialQueue queue;
    EXPECT_FALSE(queue.isCurrent());
    const int result = queue.sync([&] {
        EXPECT_TRUE(queue.isCurrent());
        return queue.sync([] { return 5; }) + 1;
    });
    EXPECT_EQ(result, 6);

    std::promise<int> fromAsync;
    queue.async([&] { fromAsync.set_value(queue.sync([] { return 3; })); });
    EXPECT_EQ(fromAsync.get_future().get(), 3);
}

TEST(SerialQueueTest, DestructorRunsPendingJobsIncludingTheirFollowUps) {
    std::vector<int> ran;
    std::promise<void> gate;
    {
        SerialQueue queue;
        queue.async([opened = gate.get_future().share()] { opened.wait(); });
        queue.async([&] {
            ran.push_back(1);
            queue.async([&] { ran.push_back(3); });
        });
        queue.async([&] { ran.push_back(2); });
        gate.set_value();
    }
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

} // namespace
} // namespace platform
