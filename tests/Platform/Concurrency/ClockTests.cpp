#include "Platform/Concurrency/Clock.h"

#include <gtest/gtest.h>

#include <future>

namespace platform {
namespace {

using namespace std::chrono_literals;

TEST(SystemClockTest, SleepsAtLeastTheDurationOnTheMonotonicClock) {
    SystemClock clock;
    const auto start = clock.now();
    EXPECT_TRUE(clock.sleepFor(2ms));
    EXPECT_GE(clock.now() - start, 2ms);
    EXPECT_TRUE(clock.sleepUntil(start)); // already passed
}

TEST(SystemClockTest, StopRequestWakesALongSleepPromptly) {
    SystemClock clock;
    std::stop_source stop;
    auto sleeper = std::async(std::launch::async, [&] { return clock.sleepFor(1h, stop.get_token()); });
    stop.request_stop();
    ASSERT_EQ(sleeper.wait_for(10s), std::future_status::ready);
    EXPECT_FALSE(sleeper.get());
}

TEST(SystemClockTest, StopAlreadyRequestedDoesNotSleep) {
    SystemClock clock;
    std::stop_source stop;
    stop.request_stop();
    EXPECT_FALSE(clock.sleepFor(1h, stop.get_token()));
    EXPECT_FALSE(clock.sleepFor(0s, stop.get_token()));
}

TEST(SystemClockTest, HugeDurationSaturatesInsteadOfOverflowing) {
    SystemClock clock;
    std::stop_source stop;
    auto sleeper = std::async(std::launch::async,
                              [&] { return clock.sleepFor(Clock::Duration::max(), stop.get_token()); });
    // An overflowed deadline would lie in the past and return true at once.
    EXPECT_EQ(sleeper.wait_for(20ms), std::future_status::timeout);
    stop.request_stop();
    EXPECT_FALSE(sleeper.get());
}

TEST(SystemClockTest, SharedInstanceIsOneClock) {
    EXPECT_EQ(SystemClock::shared(), SystemClock::shared());
    ASSERT_NE(SystemClock::shared(), nullptr);
}

} // namespace
} // namespace platform
