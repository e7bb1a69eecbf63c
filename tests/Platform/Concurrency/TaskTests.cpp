/*
 * Covers a cancellable background task and a pool of helper threads. A task body runs until it
 * sees its stop token; others may cancel it and wait, but waiting from within its own body throws.
 * Dropping the last handle cancels and waits too. The helpers' waitForAll also covers jobs started
 * by other jobs.
 */
#include "Platform/Concurrency/Task.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <stdexcept>

#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/OneShot.h"

namespace platform {
namespace {

TEST(TaskTest, RunsUntilCancelledAndCanBeWaitedFor) {
    std::atomic<bool> sawStop = false;
    const auto task = Task::start([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::this_thread::yield();
        }
        sawStop = true;
    });
    EXPECT_FALSE(task->isCurrent());
    task->cancel();
    task->wait();
    EXPECT_TRUE(task->isFinished());
    EXPECT_TRUE(sawStop);
}

TEST(TaskTest, ABodyCannotWaitForItself) {
    // The body needs its own handle, which start returns only once the task may already be
    // running. It blocks on this result until the handle is delivered.
    auto handle = std::make_shared<OneShot<std::shared_ptr<Task>>>();
    OneShot<bool> threw;
    const auto task = Task::start([&](std::stop_token) {
        const std::shared_ptr<Task> self = *handle->wait();
        try {
            self->wait();
            threw.deliver(false);
        } catch (const std::logic_error&) {
            threw.deliver(self->isCurrent());
        }
    });
    handle->deliver(task);
    EXPECT_EQ(threw.wait(), true);
    task->wait();
}

TEST(TaskTest, TheLastHandleCancelsAndWaits) {
    std::atomic<bool> finished = false;
    // The returned handle is a temporary that dies at the end of this statement, so the body must
    // have finished before the check that follows.
    Task::start([&](std::stop_token stop) {
        while (!stop.stop_requested()) {
            std::this_thread::yield();
        }
        finished = true;
    });
    EXPECT_TRUE(finished);
}

TEST(HelperThreadsTest, WaitingCoversJobsThatJobsStart) {
    HelperThreads helpers;
    std::atomic<int> done = 0;
    for (int i = 0; i < 3; ++i) {
        // Each of the 3 outer jobs starts its inner job before it ends, which makes 6 increments
        // to wait for.
        helpers.run([&] {
            helpers.run([&] { ++done; });
            ++done;
        });
    }
    helpers.waitForAll();
    EXPECT_EQ(done, 6);
}

} // namespace
} // namespace platform
