/*
 * Checks the clock that tests move by hand: sleepers on other threads park until advance reaches
 * their deadline or a stop is requested. Tests wait for a sleeper to park before moving time,
 * because a sleep that starts after the move would count from the later moment.
 */
#include "Platform/Testing/ManualClock.h"

#include <gtest/gtest.h>

#include <future>

namespace platform {
namespace {

using namespace std::chrono_literals;

// The clock is captured by reference and must outlive the sleep. The future's destructor waits for
// its thread, so a sleeper that is never released hangs the test.
std::future<bool> sleepOnThread(ManualClock& clock, Clock::Duration duration, std::stop_token stop = {}) {
    return std::async(std::launch::async,
                      [&clock, duration, stop] { return clock.sleepFor(duration, stop); });
}

bool isReady(std::future<bool>& future, std::chrono::milliseconds within = 10s) {
    return future.wait_for(within) == std::future_status::ready;
}

TEST(ManualClockTest, AdvanceReleasesExactlyTheSleepersWhoseDeadlineIsReached) {
    ManualClock clock;
    const auto start = clock.now();
    auto shortSleep = sleepOnThread(clock, 10s);
    auto longSleep = sleepOnThread(clock, 30s);
    ASSERT_TRUE(clock.waitForSleepers(2));

    clock.advance(10s); // exactly the first deadline
    EXPECT_EQ(clock.now(), start + 10s);
    EXPECT_EQ(clock.sleeperCount(), 1u); // already released when advance returns
    ASSERT_TRUE(isReady(shortSleep));
    EXPECT_TRUE(shortSleep.get());
    EXPECT_FALSE(isReady(longSleep, 0ms));

    // Brings the time to 29 s, one short of the second deadline; the next step reaches exactly 30
    // s.
    clock.advance(19s);
    EXPECT_EQ(clock.sleeperCount(), 1u);
    clock.advance(1s);
    EXPECT_EQ(clock.sleeperCount(), 0u);
    ASSERT_TRUE(isReady(longSleep));
    EXPECT_TRUE(longSleep.get());
}

TEST(ManualClockTest, StopRequestWakesAParkedSleeperWithoutAdvancing) {
    ManualClock clock;
    std::stop_source stop;
    auto sleeper = sleepOnThread(clock, 5s, stop.get_token());
    ASSERT_TRUE(clock.waitForSleepers(1));
    stop.request_stop();
    ASSERT_TRUE(isReady(sleeper));
    EXPECT_FALSE(sleeper.get());
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(ManualClockTest, ImmediateSleepsNeverPark) {
    ManualClock clock;
    std::stop_source stopped;
    stopped.request_stop();
    EXPECT_TRUE(clock.sleepFor(0s));
    EXPECT_TRUE(clock.sleepFor(-1s));
    EXPECT_TRUE(clock.sleepUntil(clock.now() - 1ms));
    EXPECT_FALSE(clock.sleepFor(1s, stopped.get_token()));
    // A stop counts for more than a deadline that has already passed: the same sleep without it
    // returns true.
    EXPECT_FALSE(clock.sleepFor(0s, stopped.get_token()));
    EXPECT_EQ(clock.sleeperCount(), 0u);
}

TEST(ManualClockTest, WaitForSleepersTimesOutWhenTooFewPark) {
    ManualClock clock;
    auto sleeper = sleepOnThread(clock, 1s);
    ASSERT_TRUE(clock.waitForSleepers(1));
    EXPECT_FALSE(clock.waitForSleepers(2, 10ms));
    // Releases the sleeper, so that get() below can return.
    clock.advance(1s);
    EXPECT_TRUE(sleeper.get());
}

TEST(ManualClockTest, WaitForSleeperDueSeesOnlySleepersWithinReach) {
    ManualClock clock;
    auto limit = sleepOnThread(clock, 3s);
    ASSERT_TRUE(clock.waitForSleepers(1));
    // The sleeper is due in 3 s, beyond the 1 s asked about, so the wait times out.
    EXPECT_FALSE(clock.waitForSleeperDue(1s, 10ms));
    auto pass = sleepOnThread(clock, 1s);
    EXPECT_TRUE(clock.waitForSleeperDue(1s));
    // Passes the 1 s deadline but not the one at 3 s.
    clock.advance(2s);
    EXPECT_TRUE(pass.get());
    EXPECT_TRUE(clock.waitForSleeperDue(1s)); // the limit is now 1 s away
    clock.advance(1s);
    EXPECT_TRUE(limit.get());
}

TEST(ManualClockTest, RefusesToMoveBackwards) {
    ManualClock clock(Clock::TimePoint(5s));
    EXPECT_THROW(clock.advance(-1ns), std::invalid_argument);
    // The refused move must leave the time untouched.
    EXPECT_EQ(clock.now(), Clock::TimePoint(5s));
}

} // namespace
} // namespace platform
