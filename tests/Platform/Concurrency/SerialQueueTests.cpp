/*
 * Checks a queue that runs jobs from many threads one after another on a single worker. Jobs enter
 * through async, which does not wait, or sync, which waits and hands back the result or exception.
 * A sync from inside a job runs inline, and destroying the queue first finishes what is pending.
 * The worker thread is started only when there is a first job.
 */
#include "Platform/Concurrency/SerialQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <future>
#include <memory>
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
        // The threads join at the end of this block, so all 1000 jobs (4 * 250) are queued before
        // the sync below, whose job therefore copies the complete list.
        std::vector<std::jthread> threads;
        for (int p = 0; p < producers; ++p)
            threads.emplace_back([&, p] {
                for (int i = 0; i < jobsEach; ++i)
                    queue.async([&ran, p, i] { ran.emplace_back(p, i); });
            });
    }
    const auto seen = queue.sync([&] { return ran; });
    ASSERT_EQ(seen.size(), std::size_t{producers * jobsEach});
    // Producers interleave freely, so only the order within one producer is fixed. nextOf[p] holds
    // the index expected next from producer p.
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
    // If the inner sync were queued, it would wait for the worker that is busy running the outer
    // job, and neither could finish. Run inline, it gives 5 + 1 = 6.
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
    // Both objects are declared outside the block because jobs still use them while the queue's
    // destructor runs.
    std::vector<int> ran;
    std::promise<void> gate;
    {
        SerialQueue queue;
        // This job holds the worker until the gate opens, so the jobs for 1 and 2 are both queued
        // by then. The follow-up for 3 is queued while job 1 runs and must land behind 2.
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

// The threads this process has now.
std::size_t processThreads() {
    std::size_t count = 0;
    // Linux lists one entry here for each thread of the process.
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) {
        ++count;
    }
    return count;
}

TEST(SerialQueueTest, StartsItsThreadAtItsFirstJob) {
    // With 10 threads beforehand, the check below wants fewer than 30, whereas a thread for each
    // idle queue would make 50.
    constexpr std::size_t queueCount = 40;
    std::vector<std::unique_ptr<SerialQueue>> queues;
    const std::size_t before = processThreads();
    for (std::size_t index = 0; index < queueCount; ++index) {
        queues.push_back(std::make_unique<SerialQueue>());
    }
    // Other tests' threads may come and go meanwhile, but not forty of them.
    EXPECT_LT(processThreads(), before + queueCount / 2);
    for (const auto& queue : queues) {
        EXPECT_FALSE(queue->isCurrent());
    }
    // A first job from another thread starts the worker, which then knows itself.
    SerialQueue& first = *queues.front();
    // Joining the temporary thread ensures that its job is queued before the sync below, so the
    // first job does come from another thread.
    std::jthread([&first] { first.async([] {}); }).join();
    EXPECT_TRUE(first.sync([&first] { return first.isCurrent(); }));
    EXPECT_FALSE(first.isCurrent());
}

} // namespace
} // namespace platform
