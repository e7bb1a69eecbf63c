/*
 * Exercises a result that is settled once, by deliver or fail, and can be read by many waiters.
 * The first settlement wins and later attempts return false. Waiters get the value or the stored
 * exception, while a stop or a timeout gives them nullopt and leaves the result open.
 */
#include "Platform/Concurrency/OneShot.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>
#include <string>
#include <vector>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(OneShotTest, OnlyTheFirstDeliveryCounts) {
    OneShot<std::string> result;
    EXPECT_FALSE(result.isDelivered());
    EXPECT_TRUE(result.deliver("first"));
    EXPECT_FALSE(result.deliver("second"));
    EXPECT_FALSE(result.fail(std::make_exception_ptr(std::runtime_error("late"))));
    EXPECT_TRUE(result.isDelivered());
    EXPECT_EQ(result.wait(), "first");
    EXPECT_EQ(result.waitFor(0s), "first");
}

TEST(OneShotTest, FailureIsRethrownToEveryWaiter) {
    OneShot<int> result;
    EXPECT_TRUE(result.fail(std::make_exception_ptr(std::runtime_error("failed"))));
    EXPECT_FALSE(result.deliver(1));
    EXPECT_TRUE(result.isDelivered());
    EXPECT_THROW(result.wait(), std::runtime_error);
    EXPECT_THROW(result.waitFor(1s), std::runtime_error);
}

TEST(OneShotTest, EveryWaiterOnAnotherThreadGetsTheValue) {
    OneShot<int> result;
    // The futures are declared after result because a future from std::async joins in its
    // destructor, so the threads end before the object they borrow goes away.
    std::vector<std::future<std::optional<int>>> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.push_back(std::async(std::launch::async, [&result] { return result.wait(); }));
    waiters.push_back(std::async(std::launch::async, [&result] { return result.waitFor(1h); }));
    result.deliver(9);
    for (auto& waiter : waiters)
        EXPECT_EQ(waiter.get(), 9);
}

TEST(OneShotTest, StopOrTimeOutEndsTheWaitWithoutAResult) {
    OneShot<int> result;
    std::stop_source stop;
    // The stop may come before or after this thread starts to wait, and both orders have to end in
    // nullopt.
    auto waiter = std::async(std::launch::async, [&] { return result.wait(stop.get_token()); });
    stop.request_stop();
    EXPECT_EQ(waiter.get(), std::nullopt);
    EXPECT_EQ(result.waitFor(1ms), std::nullopt);
    EXPECT_FALSE(result.isDelivered());
    EXPECT_TRUE(result.deliver(1)); // a cancelled wait does not settle the result
}

} // namespace
} // namespace platform
