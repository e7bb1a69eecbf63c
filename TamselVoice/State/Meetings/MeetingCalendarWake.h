#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

#include "Core/Meetings/Calendar/CalendarMeeting.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/Date.h"
#include "TamselVoice/State/Meetings/MainQueueTimer.h"

namespace tamsel::app {

class AppState;

// Wakes at the next start or end among the upcoming calendar meetings, brings the upcoming meetings up to
// that moment and tells `wake` which meeting began since the last wake, if any. Watches the upcoming
// meetings, so that a change schedules the next wake anew.
//
// Lives on the main queue; the wake sleeps on the clock.
class MeetingCalendarWake {
public:
    using Wake = std::function<void(platform::Date moment, const std::optional<CalendarMeeting>& begun)>;

    MeetingCalendarWake(AppState& state, std::shared_ptr<platform::Clock> clock, platform::MainQueue& queue,
                        std::function<platform::Date()> now, Wake wake);
    MeetingCalendarWake(const MeetingCalendarWake&) = delete;
    MeetingCalendarWake& operator=(const MeetingCalendarWake&) = delete;

    // Schedules the first wake and starts watching.
    void start();

private:
    void observeUpcoming();
    void schedule();
    void woke(platform::Date wakeTime);

    AppState& state_;
    std::shared_ptr<platform::Clock> clock_;
    platform::MainQueue& queue_;
    std::function<platform::Date()> now_;
    Wake wake_;
    std::unique_ptr<MainQueueTimer> timer_;
    platform::Date lastWake_;
    // Renews the observation of the upcoming meetings; a later one makes earlier notices stale.
    std::uint64_t upcomingGeneration_ = 0;
    // Expires with the wake, so timers and notices that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
