#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Concurrency/WorkerPool.h"
#include "Platform/Testing/ManualExecutor.h"

namespace platform {
namespace {

TEST(WorkerPoolTest, RunsJobsConcurrentlyAndFinishesQueuedOnesBeforeItGoes) {
    std::atomic<int> ran = 0;
    {
        WorkerPool pool(2);
        // Two jobs that each wait for the other can only finish on two threads at once.
        std::mutex mutex;
        std::condition_variable arrived;
        int waiting = 0;
        for (int job = 0; job < 2; ++job) {
            pool.execute([&] {
                std::unique_lock lock(mutex);
                ++waiting;
                arrived.notify_all();
                ASSERT_TRUE(arrived.wait_for(lock, std::chrono::seconds(10), [&] { return waiting == 2; }));
                ++ran;
            });
        }
        for (int job = 0; job < 20; ++job) {
            pool.execute([&] { ++ran; });
        }
    }
    EXPECT_EQ(ran.load(), 22);
}

TEST(WorkerPoolTest, StartsAThreadOnlyWhenEveryThreadItHasIsBusyAndNoMoreThanItsSize) {
    std::mutex mutex;
    std::condition_variable changed;
    std::set<std::thread::id> threads;
    int finished = 0;
    {
        // One job after another: a thread that is idle again takes the next. (One still returning from
        // its last job when the next comes counts as busy, so now and then a second one starts.)
        constexpr int jobCount = 16;
        WorkerPool pool(jobCount);
        for (int job = 0; job < jobCount; ++job) {
            pool.execute([&] {
                std::lock_guard lock(mutex);
                threads.insert(std::this_thread::get_id());
                ++finished;
                changed.notify_all();
            });
            std::unique_lock lock(mutex);
            ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished == job + 1; }));
        }
        std::lock_guard lock(mutex);
        EXPECT_LT(threads.size(), std::size_t{jobCount / 2});
    }
    // Five jobs that hold their threads until released: three run at once, on three threads, and the
    // other two wait for one of them.
    threads.clear();
    finished = 0;
    WorkerPool pool(3);
    bool released = false;
    int running = 0;
    for (int job = 0; job < 5; ++job) {
        pool.execute([&] {
            std::unique_lock lock(mutex);
            threads.insert(std::this_thread::get_id());
            ++running;
            changed.notify_all();
            changed.wait(lock, [&] { return released; });
            ++finished;
            changed.notify_all();
        });
    }
    std::unique_lock lock(mutex);
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return running == 3; }));
    EXPECT_EQ(threads.size(), 3U);
    released = true;
    changed.notify_all();
    ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return finished == 5; }));
    EXPECT_EQ(threads.size(), 3U);
}

TEST(ManualExecutorTest, RunsJobsWhenAndInTheOrderTheTestSays) {
    ManualExecutor executor;
    std::vector<int> order;
    for (int job = 0; job < 3; ++job) {
        executor.execute([&order, job] { order.push_back(job); });
    }
    EXPECT_TRUE(order.empty());
    EXPECT_TRUE(executor.runLast());
    EXPECT_TRUE(executor.run(1));
    EXPECT_FALSE(executor.run(1));
    executor.execute([&] { executor.execute([&] { order.push_back(9); }); });
    EXPECT_EQ(executor.runAll(), 3U);
    EXPECT_EQ(order, (std::vector<int>{2, 1, 0, 9}));
    EXPECT_EQ(executor.pendingCount(), 0U);
}

} // namespace
} // namespace platform
