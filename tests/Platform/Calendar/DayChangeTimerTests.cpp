/*
 * Drives the timer that reports a new calendar day, with a hand-moved monotonic clock for its
 * sleeps and a separate hand-set wall clock for the date. Each test sets the wall clock before it
 * ends a sleep, because the timer rereads the date when it wakes. Callbacks arrive through a
 * stream, so a test can block until one comes.
 */
#include "Platform/Calendar/DayChangeTimer.h"

#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Testing/ManualClock.h"
#include "Platform/Testing/ManualWallClock.h"

#include <gtest/gtest.h>

namespace platform {
namespace {

using namespace std::chrono_literals;

// The text is in UTC and must parse, since the result is dereferenced unchecked.
Date utcMoment(const char* utcStoreText) {
    return *Date::fromStoreText(utcStoreText);
}

struct DayChangeTimerTests : ::testing::Test {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    // 23:59:00 in Berlin on 16 December.
    ManualWallClock wall{utcMoment("2026-12-16 22:59:00")};
    // Unbounded by default, so an extra callback would stay buffered and show up in a later read.
    std::pair<AsyncStream<int>, AsyncStream<int>::Continuation> changes = AsyncStream<int>::makeStream();

    DayChangeTimer::Sources sources() {
        return {clock, wall.reader(), [] { return *Calendar::inTimeZone("Europe/Berlin"); }};
    }
    std::function<void()> recordChange() {
        return [this] { changes.second.yield(1); };
    }
};

TEST_F(DayChangeTimerTests, CallsOnceWhenTheWallClockPassesMidnight) {
    DayChangeTimer timer(sources(), wall.now(), recordChange());
    ASSERT_TRUE(clock->waitForSleeperDue(60s));
    // The sleep ends, but the wall clock says it is not midnight yet: the timer sleeps again.
    wall.set(utcMoment("2026-12-16 22:59:50"));
    // The full 60 s sleep ends, but the wall clock moved only 50 s, which leaves 10 s until
    // midnight.
    clock->advance(60s);
    ASSERT_TRUE(clock->waitForSleeperDue(10s));
    wall.set(utcMoment("2026-12-16 23:00:00"));
    clock->advance(10s);
    EXPECT_EQ(changes.first.next(), 1);
    // The next sleep is capped at an hour and ends without a change.
    ASSERT_TRUE(clock->waitForSleeperDue(1h));
    // Nothing is due within 59 minutes, so the sleep found above is the full hour rather than a
    // shorter one.
    EXPECT_FALSE(clock->waitForSleeperDue(59min, 0ms));
    wall.set(utcMoment("2026-12-17 00:00:00"));
    clock->advance(1h);
    ASSERT_TRUE(clock->waitForSleeperDue(1h));
    // Finishing lets next() return at once: an empty result proves that no second callback was
    // buffered.
    changes.second.finish();
    EXPECT_EQ(changes.first.next(), std::nullopt);
}

TEST_F(DayChangeTimerTests, AWallClockSetForwardShowsWithinTheHour) {
    wall.set(utcMoment("2026-12-16 09:00:00"));
    DayChangeTimer timer(sources(), wall.now(), recordChange());
    ASSERT_TRUE(clock->waitForSleeperDue(1h));
    // At 10:00 in Berlin midnight is 14 hours off, but the one-hour cap wakes the timer early
    // enough to notice the jump of two days.
    wall.set(utcMoment("2026-12-18 09:00:00"));
    clock->advance(1h);
    EXPECT_EQ(changes.first.next(), 1);
}

TEST_F(DayChangeTimerTests, AChangeBeforeTheTimerStartsIsNotMissed) {
    // The date was read at 23:59:00 local time and the timer starts at 00:00:01, so it has to
    // compare against the date passed in, not the one it finds at its start.
    const Date read = wall.now();
    wall.set(utcMoment("2026-12-16 23:00:01"));
    DayChangeTimer timer(sources(), read, recordChange());
    EXPECT_EQ(changes.first.next(), 1);
}

TEST_F(DayChangeTimerTests, StopsSleepingWhenDestroyed) {
    {
        DayChangeTimer timer(sources(), wall.now(), recordChange());
        // Waits until the timer is really asleep, so that destroying it has to interrupt a sleep.
        ASSERT_TRUE(clock->waitForSleepers(1));
    }
    EXPECT_EQ(clock->sleeperCount(), 0u);
}

} // namespace
} // namespace platform
