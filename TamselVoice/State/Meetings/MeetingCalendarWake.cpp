// Waking at the starts and ends of calendar meetings.
#include "TamselVoice/State/Meetings/MeetingCalendarWake.h"

#include <algorithm>
#include <chrono>
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

// Reports calendar meetings as they begin by sleeping until the nearest start or end in
// state_.upcoming. start() observes that list while schedule() reads it, so a change queues a new
// observation and with it a new timer; the timer runs woke(), which refreshes the list, calls
// wake_ and schedules again. Since lastWake_ begins at the current time, meetings already under
// way at construction are not reported as begun. Members initialise in declaration order, so now_
// has to stay declared ahead of lastWake_.
MeetingCalendarWake::MeetingCalendarWake(AppState& state, std::shared_ptr<platform::Clock> clock,
                                         platform::MainQueue& queue, std::function<platform::Date()> now,
                                         Wake wake)
    : state_(state), clock_(std::move(clock)), queue_(queue), now_(std::move(now)), wake_(std::move(wake)),
      lastWake_(now_()) {}

void MeetingCalendarWake::start() {
    observeUpcoming();
}

void MeetingCalendarWake::observeUpcoming() {
    const std::uint64_t generation = ++upcomingGeneration_;
    withObservationTracking([this] { schedule(); },
                            [&queue = queue_, alive = std::weak_ptr<int>(lifetime_), this, generation] {
                                queue.async([alive, this, generation] {
                                    if (!alive.expired() && generation == upcomingGeneration_) {
                                        observeUpcoming();
                                    }
                                });
                            });
}

// Replaces the timer, or leaves none when no meeting is upcoming. At 10:10, with one meeting from
// 10:00 to 10:30 and another from 10:20, the candidates are 10:30 and 10:20, so the wake is set
// for 10:20.
void MeetingCalendarWake::schedule() {
    timer_.reset();
    const platform::Date now = now_();
    std::optional<platform::Date> next;
    for (const CalendarMeeting& meeting : state_.upcoming.get()) {
        // A meeting under way wakes at its end, one still to come at its start.
        const platform::Date time = meeting.start > now ? meeting.start : meeting.end;
        if (!next || time < *next) {
            next = time;
        }
    }
    if (!next) {
        return;
    }
    // A time already past gives a negative difference, which becomes a wake without delay.
    const double seconds = std::max(0.0, next->secondsSince(now));
    const auto delay =
        std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds));
    timer_ =
        MainQueueTimer::start(clock_, queue_, delay, lifetime_, [this, wakeTime = *next] { woke(wakeTime); });
}

void MeetingCalendarWake::woke(platform::Date wakeTime) {
    // If now_() still reads slightly before the planned time, the planned time counts, so the
    // meeting this wake was set for passes the start check below.
    const platform::Date moment = std::max(wakeTime, now_());
    state_.recomputeUpcoming(moment);
    std::optional<CalendarMeeting> begun;
    for (const CalendarMeeting& meeting : state_.upcoming.get()) {
        // The window excludes the last wake and includes this moment, so a second wake at the same
        // moment does not report the same start again. Of several starts inside it, the latest
        // wins.
        if (meeting.start > lastWake_ && meeting.start <= moment &&
            (!begun || meeting.start > begun->start)) {
            begun = meeting;
        }
    }
    lastWake_ = moment;
    wake_(moment, begun);
    schedule();
}

} // namespace tamsel::app
