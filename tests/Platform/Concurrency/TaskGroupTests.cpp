/*
 * Tests a group of concurrent children whose results are taken with next, in the order they
 * finish, until it returns an empty result. A child's exception comes out of next as well and does
 * not end the group. Cancelling reaches the children through the stop token each receives, and the
 * destructor cancels and joins those left. OneShot gates make the finishing order predictable.
 */
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Concurrency/TaskGroup.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <stdexcept>

namespace platform {
namespace {

// Blocks until stop is requested; what a cancellable child typically does.
void waitForStop(std::stop_token stop) {
    // Nothing is ever delivered to this local result, so only the stop request can end the wait.
    OneShot<bool> never;
    never.wait(stop);
}

TEST(TaskGroupTest, NextReturnsResultsInCompletionOrder) {
    TaskGroup<int> group;
    std::array<OneShot<bool>, 3> gates;
    for (int id = 0; id < 3; ++id)
        group.addTask([&gates, id](std::stop_token) {
            gates[id].wait();
            return id;
        });
    // A gate opens only after the previous result was taken, so one child at a time can finish.
    // That forces the order 2, 0, 1 although the children were added as 0, 1, 2.
    for (int id : {2, 0, 1}) {
        gates[id].deliver(true);
        EXPECT_EQ(group.next(), id);
    }
    EXPECT_EQ(group.next(), std::nullopt);
}

TEST(TaskGroupTest, EmptyGroupHasNoNext) {
    TaskGroup<int> group;
    EXPECT_EQ(group.next(), std::nullopt);
}

TEST(TaskGroupTest, ChildExceptionIsRethrownFromNextAndTheGroupCarriesOn) {
    TaskGroup<int> group;
    // The return type is spelled out because a lambda that only throws would be deduced as void.
    group.addTask([](std::stop_token) -> int { throw std::runtime_error("child failed"); });
    EXPECT_THROW(group.next(), std::runtime_error);
    group.addTask([](std::stop_token) { return 8; });
    EXPECT_EQ(group.next(), 8);
    EXPECT_EQ(group.next(), std::nullopt);
}

TEST(TaskGroupTest, CancelAllStopsRunningAndLaterChildren) {
    TaskGroup<int> group;
    for (int i = 0; i < 3; ++i)
        group.addTask([](std::stop_token stop) {
            waitForStop(stop);
            return -1;
        });
    group.cancelAll();
    group.addTask([](std::stop_token stop) { return stop.stop_requested() ? -2 : 0; });
    int sum = 0;
    while (auto result = group.next())
        sum += *result;
    // Three cancelled children give -3 and the late one -2. Had the late child received a token
    // without a stop, the sum would be -3.
    EXPECT_EQ(sum, -5);
}

TEST(TaskGroupTest, DestructorCancelsAndJoinsChildren) {
    std::atomic<int> exited = 0;
    {
        TaskGroup<int> group;
        for (int i = 0; i < 3; ++i)
            group.addTask([&exited](std::stop_token stop) {
                waitForStop(stop);
                return ++exited;
            });
    }
    EXPECT_EQ(exited, 3);
}

TEST(TaskGroupTest, VoidChildrenReportThatTheyFinished) {
    TaskGroup<void> group;
    std::atomic<int> ran = 0;
    group.addTask([&ran](std::stop_token) { ++ran; });
    group.addTask([](std::stop_token) { throw std::runtime_error("void child failed"); });
    int finished = 0;
    int failures = 0;
    // The try sits inside the loop so that a failed child does not end the draining. Either child
    // may finish first, so only the counts are checked.
    for (;;) {
        try {
            if (!group.next())
                break;
            ++finished;
        } catch (const std::runtime_error&) {
            ++failures;
        }
    }
    EXPECT_EQ(finished, 1);
    EXPECT_EQ(failures, 1);
    EXPECT_EQ(ran, 1);
}

} // namespace
} // namespace platform
