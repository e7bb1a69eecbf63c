/*
 * Checks the queue of jobs meant for one thread, which either holds them until runUntilIdle or,
 * once bound, hands them to a poster such as an event loop. Tests record the order in which jobs
 * run, including jobs added by other jobs.
 */
#include "Platform/Concurrency/MainQueue.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace platform {
namespace {

TEST(MainQueueTest, JobsWaitUntilDrainedAndNestedJobsRunInTheSameDrain) {
    MainQueue queue;
    std::vector<std::string> ran;
    queue.async([&] {
        ran.push_back("a");
        queue.async([&] {
            ran.push_back("c");
            queue.async([&] { ran.push_back("d"); });
        });
    });
    // Queued before "a" runs and adds "c", so first-in, first-out order puts "b" ahead of "c".
    queue.async([&] { ran.push_back("b"); });
    EXPECT_TRUE(ran.empty());
    EXPECT_EQ(queue.runUntilIdle(), 4u);
    EXPECT_EQ(ran, (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(queue.runUntilIdle(), 0u);
}

TEST(MainQueueTest, JobsFromOtherThreadsAllArrive) {
    MainQueue queue;
    int ran = 0; // only drained jobs touch it, on this thread
    {
        // The jthreads join at the end of this block, so all 400 jobs are queued before the drain
        // starts.
        std::vector<std::jthread> threads;
        for (int t = 0; t < 4; ++t)
            threads.emplace_back([&] {
                for (int i = 0; i < 100; ++i)
                    queue.async([&ran] { ++ran; });
            });
    }
    EXPECT_EQ(queue.runUntilIdle(), 400u);
    EXPECT_EQ(ran, 400);
}

TEST(MainQueueTest, BindHandsPendingThenNewJobsToThePosterInOrder) {
    MainQueue queue;
    std::vector<int> ran;
    std::vector<MainQueue::Job> eventLoop;
    queue.async([&] { ran.push_back(1); });
    queue.async([&] { ran.push_back(2); });

    queue.bind([&eventLoop](MainQueue::Job job) { eventLoop.push_back(std::move(job)); });
    queue.async([&] { ran.push_back(3); });
    // Binding moved jobs 1 and 2 to the poster and job 3 followed, so nothing is left here to
    // drain.
    EXPECT_EQ(queue.runUntilIdle(), 0u);
    ASSERT_EQ(eventLoop.size(), 3u);
    for (auto& job : eventLoop)
        job();
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));

    queue.unbind();
    queue.async([&] { ran.push_back(4); });
    EXPECT_EQ(eventLoop.size(), 3u);
    EXPECT_EQ(queue.runUntilIdle(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
}

TEST(MainQueueTest, APosterMayRunJobsInline) {
    MainQueue queue;
    std::vector<int> ran;
    queue.bind([](MainQueue::Job job) { job(); });
    // While bound, job 2 runs inside job 1. After the unbind, job 3 stays queued until the drain.
    // The poster is called again, and removed, during its own call, so the queue must allow both.
    queue.async([&] {
        ran.push_back(1);
        queue.async([&] { ran.push_back(2); });
        queue.unbind();
        queue.async([&] { ran.push_back(3); });
    });
    EXPECT_EQ(ran, (std::vector<int>{1, 2}));
    EXPECT_EQ(queue.runUntilIdle(), 1u);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
}

TEST(MainQueueTest, SharedIsOneQueue) {
    EXPECT_EQ(&MainQueue::shared(), &MainQueue::shared());
}

} // namespace
} // namespace platform
