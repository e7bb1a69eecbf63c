/*
 * Runs a thread that compares the start of today with the stored day, calls back when they differ
 * and otherwise sleeps.
 */
#include "Platform/Calendar/DayChangeTimer.h"

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

constexpr Clock::Duration longestDaySleep = std::chrono::hours(1);

} // namespace

DayChangeTimer::DayChangeTimer(Sources sources, Date since, std::function<void()> dayChanged)
    : sources_(std::move(sources)), dayChanged_(std::move(dayChanged)),
      day_(sources_.calendar().startOfDay(since)),
      thread_([this](std::stop_token stop) { run(std::move(stop)); }) {}

DayChangeTimer::~DayChangeTimer() = default;

void DayChangeTimer::run(std::stop_token stop) {
    while (!stop.stop_requested()) {
        const Calendar calendar = sources_.calendar();
        const Date now = sources_.now();
        const Date today = calendar.startOfDay(now);
        // Inequality also catches a clock set back to an earlier day.
        if (today != day_) {
            day_ = today;
            dayChanged_();
            // Reads the time again before sleeping, as the callback may have run past another
            // midnight.
            continue;
        }
        const Clock::Duration untilMidnight = calendar.addingDays(1, today).timePoint() - now.timePoint();
        // At 15:00 this sleeps one hour, at 23:30 thirty minutes.
        if (!sources_.clock->sleepFor(std::clamp(untilMidnight, Clock::Duration(1), longestDaySleep), stop)) {
            return;
        }
    }
}

} // namespace platform
