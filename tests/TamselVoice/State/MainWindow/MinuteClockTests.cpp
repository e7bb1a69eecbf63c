// The minute tick of the visible main window, on a manual clock.
#include "Platform/Testing/ManualWallClock.h"
#include "TamselVoice/State/MainWindow/MinuteClock.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

#include <chrono>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

// 2026-12-17 10:00:00 UTC.
constexpr std::int64_t kTenOClockMs = 1'797'501'600'000;

platform::Date atUtc(int hour, int minute, double seconds) {
    return platform::Date::fromMillisecondsSince1970(kTenOClockMs)
        .addingSeconds((hour - 10) * 3600.0 + minute * 60.0 + seconds);
}

TEST(MinuteClockNext, IsTheNextFullMinuteOnTheLocalClock) {
    struct NextCase {
        const char* zone;
        platform::Date now;
        platform::Date next;
    };
    for (const NextCase& item : {
             NextCase{"UTC", atUtc(10, 0, 30), atUtc(10, 1, 0)},
             NextCase{"UTC", atUtc(10, 0, 0), atUtc(10, 1, 0)},
             NextCase{"UTC", atUtc(10, 59, 59.5), atUtc(11, 0, 0)},
             NextCase{"Asia/Kolkata", atUtc(10, 0, 12), atUtc(10, 1, 0)},
             NextCase{"Asia/Kathmandu", atUtc(10, 0, 12), atUtc(10, 1, 0)},
         }) {
        SCOPED_TRACE(item.zone);
        const auto calendar = platform::Calendar::inTimeZone(item.zone);
        ASSERT_TRUE(calendar);
        EXPECT_EQ(MinuteClock::nextFullMinute(item.now, *calendar), item.next);
    }
}

class MinuteClockTest : public testing::AppStateTest {
protected:
    MinuteClockTest() { environment_.set("TZ", "UTC"); }

    // Runs what the main queue has, after the loop had its turn.
    void drain() { queue_.runUntilIdle(); }

    tamsel::testing::ScopedEnvironment environment_;
    platform::ManualWallClock wall_{atUtc(10, 0, 20)};
};

TEST_F(MinuteClockTest, TicksOnlyWhileTheWindowIsVisible) {
    const platform::Date launch = state_.minute.get();
    MinuteClock clock(state_, queue_, clock_, wall_.reader());
    drain();
    EXPECT_FALSE(clock.isTicking());
    EXPECT_EQ(state_.minute.get(), launch);

    // Visible: a tick at once, then a sleep until the full minute.
    state_.windowVisible.set(true);
    drain();
    ASSERT_TRUE(clock_->waitForSleepers(1));
    drain();
    EXPECT_EQ(state_.minute.get(), atUtc(10, 0, 20));

    wall_.set(atUtc(10, 1, 0));
    clock_->advance(40s);
    ASSERT_TRUE(clock_->waitForSleepers(1));
    drain();
    EXPECT_EQ(state_.minute.get(), atUtc(10, 1, 0));

    // Hidden: the loop ends and time passes without ticks.
    state_.windowVisible.set(false);
    drain();
    EXPECT_FALSE(clock.isTicking());
    EXPECT_EQ(clock_->sleeperCount(), 0U);
    wall_.set(atUtc(10, 2, 0));
    clock_->advance(60s);
    drain();
    EXPECT_EQ(state_.minute.get(), atUtc(10, 1, 0));

    // Visible again: ticks at once.
    wall_.set(atUtc(10, 2, 30));
    state_.windowVisible.set(true);
    drain();
    ASSERT_TRUE(clock_->waitForSleepers(1));
    drain();
    EXPECT_EQ(state_.minute.get(), atUtc(10, 2, 30));
}

TEST_F(MinuteClockTest, ANewDayDropsTheSpeechCache) {
    state_.applyMinute(atUtc(23, 59, 0));
    state_.speechCache[platform::UUID::random()] = {};
    state_.applyMinute(atUtc(23, 59, 30));
    EXPECT_EQ(state_.speechCache.size(), 1U);
    state_.applyMinute(atUtc(24, 0, 0));
    EXPECT_TRUE(state_.speechCache.empty());
    EXPECT_EQ(state_.minute.get(), atUtc(24, 0, 0));
}

TEST_F(MinuteClockTest, EndingARecordingClearsTheSlotAndTheRefusal) {
    state_.recordingSlot.set(Shortcuts::Slot::hold);
    state_.endRecording();
    EXPECT_FALSE(state_.recordingSlot.get().has_value());
    state_.endRecording();
    EXPECT_FALSE(state_.recordingSlot.get().has_value());
}

} // namespace
} // namespace tamsel::app
