#include "Platform/Concurrency/Clock.h"

#include <gtest/gtest.h>

#include <future>
#include <thread>

namespace platform {
namespace {

using namespace std::chrono_literals;

// The monotonic clock and the one that also counts suspended time keep the same sleeping contract.
template <class RealClock> class RealClockTest : public ::testing::Test {};
using RealClocks = ::testing::Types<SystemClock, ContinuousClock>;
TYPED_TEST_SUITE(RealClockTest, RealClocks);

TYPED_TEST(RealClockTest, SleepsAtLeastTheDuration) {
    TypeParam clock;
    const auto start = clock.now();
    EXPECT_TRUE(clock.sleepFor(2ms));
    EXPECT_GE(clock.now() - start, 2ms);
    EXPECT_TRUE(clock.sleepUntil(start)); // already passed
}

TYPED_TEST(RealClockTest, StopRequestWakesALongSleepPromptly) {
    TypeParam clock;
    std::stop_source stop;
    auto sleeper = std::async(std::launch::async, [&] { return clock.sleepFor(1h, stop.get_token()); });
    stop.request_stop();
    ASSERT_EQ(sleeper.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(sleeper.get());
}

TYPED_TEST(RealClockTest, StopAlreadyRequestedDoesNotSleep) {
    TypeParam clock;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(clock.sleepFor(1h, stop.get_token()));
    EXPECT_FALSE(clock.sleepFor(0s, stop.get_token()));
}

TYPED_TEST(RealClockTest, HugeDurationSaturatesInsteadOfOverflowing) {
    TypeParam clock;
    std::stop_source stop;
    auto sleeper = std::async(std::launch::async,
                              [&] { return clock.sleepFor(Clock::Duration::max(), stop.get_token()); });
    // An overflowed deadline would lie in the past and return true at once.
    EXPECT_EQ(sleeper.wait_for(20ms), std::future_status::timeout);
    stop.request_stop();
    EXPECT_FALSE(sleeper.get());
}

TYPED_TEST(RealClockTest, SharedInstanceIsOneClock) {
    EXPECT_EQ(TypeParam::shared(), TypeParam::shared());
    ASSERT_NE(TypeParam::shared(), nullptr);
}

TEST(ContinuousClockTest, CountsInNanosecondsLikeTheMonotonicClock) {
    // The continuous span is read around the monotonic one, so it can only be longer, never by much.
    const auto continuousStart = ContinuousClock::shared()->now();
    const auto monotonicStart = SystemClock::shared()->now();
    std::this_thread::sleep_for(5ms);
    const auto monotonic = SystemClock::shared()->now() - monotonicStart;
    const auto continuous = ContinuousClock::shared()->now() - continuousStart;
    EXPECT_GE(continuous, monotonic);
    EXPECT_LT(continuous, monotonic + 1s);
}

} // namespace
} // namespace platform
