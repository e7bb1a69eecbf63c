#pragma once

#include <functional>
#include <memory>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"

namespace tamsel::app {

class AppState;

// The once-a-minute tick while the main window is visible: on becoming visible it ticks at once, then at
// every full minute; a hidden window does not tick. It follows AppState.windowVisible by itself. Sleeps
// on `clock`, reads the time of day from `now` (both safe from any thread) and runs `tick` with that
// time on the main queue; by default the tick is AppState.applyMinute.
class MinuteClock {
public:
    using WallClock = std::function<platform::Date()>;
    using Tick = std::function<void(platform::Date)>;

    MinuteClock(AppState& state, platform::MainQueue& queue, std::shared_ptr<platform::Clock> clock,
                WallClock now = platform::Date::now, Tick tick = {});
    ~MinuteClock();
    MinuteClock(const MinuteClock&) = delete;
    MinuteClock& operator=(const MinuteClock&) = delete;

    bool isTicking() const { return loop_ != nullptr; }

    // The first moment after `now` whose seconds are 0 on the calendar's clock.
    static platform::Date nextFullMinute(const platform::Date& now, const platform::Calendar& calendar);

private:
    void watchVisibility();
    void restart(bool visible);

    AppState& state_;
    platform::MainQueue& queue_;
    std::shared_ptr<platform::Clock> clock_;
    WallClock now_;
    Tick tick_;
    std::shared_ptr<platform::Task> loop_;
    // Expires with this clock, so ticks and observations that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
