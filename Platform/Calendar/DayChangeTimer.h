#pragma once

#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/Date.h"
#include "Platform/Text/Calendar.h"

namespace platform {

// Tells when the local day changes: a thread that sleeps on `clock` until the next midnight of the
// current calendar and then asks the wall clock which day it is. The wall clock decides, so a clock
// that runs apart from it only delays the call; sleeps last at most an hour, so that a wall clock set
// forward or a new time zone shows within the hour. A change of time zone that moves the start of the
// day counts as a change too.
class DayChangeTimer {
public:
    struct Sources {
        std::shared_ptr<Clock> clock = ContinuousClock::shared();
        std::function<Date()> now = &Date::now;
        std::function<Calendar()> calendar = &Calendar::current;
    };

    // Starts at once, counting the day of `since` as the current one, so that a change between reading
    // the time and starting the timer is not missed. `dayChanged` is called on the timer's thread, once
    // per change.
    DayChangeTimer(Sources sources, Date since, std::function<void()> dayChanged);
    // Stops the thread: once it returns, `dayChanged` is not running and is never called again.
    ~DayChangeTimer();
    DayChangeTimer(const DayChangeTimer&) = delete;
    DayChangeTimer& operator=(const DayChangeTimer&) = delete;

private:
    void run(std::stop_token stop);

    const Sources sources_;
    const std::function<void()> dayChanged_;
    Date day_;            // the start of the current day; the timer thread's alone once it runs
    std::jthread thread_; // last: it starts after, and is joined before, the members it uses
};

} // namespace platform
