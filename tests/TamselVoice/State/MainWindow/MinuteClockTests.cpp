// The minute tick of the visible main window, on a manual clock.
#include "Platform/Testing/ManualWallClock.h"
#include "TamselVoice/State/MainWindow/MinuteClock.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

#include <chrono>
#include <vector>

#include <gtest/gtest.h>

namespace tamsel::app {
namespace {

using namespace std::chrono_literals;

// 2026-12-17 10:00:00 UTC.
constexpr std::int64_t kTenOClockMs = 1'797'501'600'000;

// Times are built as an offset from ten o'clock, so an hour past 10 works too: atUtc(10, 59, 59.5)
// adds 3599.5 seconds to the base.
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
    // A time already on a full minute gives the following one, 10:00:00 to 10:01:00, so the wait
    // never has zero length. Kolkata and Kathmandu are offset by 5:30 and 5:45, whole minutes, so
    // their next minute is the same instant as in UTC.
    for (const NextCase& item : {
             NextCase{"UTC", atUtc(10, 0, 30), atUtc(10, 1, 0)},
             NextCase{"UTC", atUtc(10, 0, 0), atUtc(10, 1, 0)},
             NextCase{"UTC", atUtc(10, 59, 59.5), atUtc(11, 0, 0)},
             NextCase{"Asia/Kolkata", atUtc(10, 0, 12), atUtc(10, 1, 0)},
             NextCase{"Asia/Kathmandu", atUtc(10, 0, 12), atUtc(10, 1, 0)},
         }) {
        SCOPED_TRACE(item.zone);
        const auto calendar = platform::Calendar::inTimeZone(item.zone);
        // An assertion, since the calendar is dereferenced on the next line.
        ASSERT_TRUE(calendar);
        EXPECT_EQ(MinuteClock::nextFullMinute(item.now, *calendar), item.next);
    }
}

class MinuteClockTest : public testing::AppStateTest {
protected:
    // Set here so that the zone is in place before a test body builds its MinuteClock.
    MinuteClockTest() { environment_.set("TZ", "UTC"); }

    // Runs what the main queue has, after the loop had its turn.
    void drain() { queue_.runUntilIdle(); }

    tamsel::testing::ScopedEnvironment environment_;
    // Twenty seconds past the minute leaves 40 seconds to the next one, the sleep the test looks
    // for.
    platform::ManualWallClock wall_{atUtc(10, 0, 20)};
};

TEST_F(MinuteClockTest, TicksOnlyWhileTheWindowIsVisible) {
    std::vector<platform::Date> ticks;
    // Two clocks take part: wall_ supplies the date that is reported, clock_ runs the sleeps. A
    // test has to move both to let a minute pass.
    MinuteClock clock(state_, queue_, clock_, wall_.reader(),
                      [&](platform::Date date) { ticks.push_back(date); });
    drain();
    EXPECT_FALSE(clock.isTicking());
    EXPECT_TRUE(ticks.empty());

    // Visible: a tick at once, then a sleep until the full minute.
    state_.windowVisible.set(true);
    drain();
    ASSERT_TRUE(clock_->waitForSleepers(1));
    drain();
    EXPECT_EQ(ticks, (std::vector<platform::Date>{atUtc(10, 0, 20)}));
    EXPECT_TRUE(clock_->waitForSleeperDue(40s));

    // The wall time moves before the sleeper is woken, because the tick reports what the wall
    // clock reads then. The other way round it could still report 10:00:20.
    wall_.set(atUtc(10, 1, 0));
    clock_->advance(40s);
    ASSERT_TRUE(clock_->waitForSleepers(1));
    drain();
    EXPECT_EQ(ticks.back(), atUtc(10, 1, 0));
    EXPECT_EQ(ticks.size(), 2U);

    // Hidden: the loop ends and time passes without ticks.
    state_.windowVisible.set(false);
    drain();
    EXPECT_FALSE(clock.isTicking());
    // No sleeper is left behind, so the advance below has nothing to wake.
    EXPECT_EQ(clock_->sleeperCount(), 0U);
    wall_.set(atUtc(10, 2, 0));
    clock_->advance(60s);
    drain();
    EXPECT_EQ(ticks.size(), 2U);

    // Visible again: ticks at once.
    wall_.set(atUtc(10, 2, 30));
    // The full minute at 10:02:00 passed while hidden and is not made up for: the third tick is
    // 10:02:30 itself.
    state_.windowVisible.set(true);
    drain();
    ASSERT_TRUE(clock_->waitForSleepers(1));
    drain();
    EXPECT_EQ(ticks.back(), atUtc(10, 2, 30));
    EXPECT_EQ(ticks.size(), 3U);
}

} // namespace
} // namespace tamsel::app
