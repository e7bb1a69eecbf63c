// Offers at calendar meetings' starts, and linking recordings to their calendar meetings.
#include <algorithm>
#include <chrono>
#include <utility>

#include "Core/Store/Store.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinator.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {

// Raises offers when calendar meetings begin, and ties recorded meetings to their calendar events.
// A change to state_.upcoming queues a new observation, which runs scheduleCalendarWake() again;
// the raised upcomingGeneration_ makes notices from earlier observations do nothing. The timer
// leads to calendarWake(), which refreshes the upcoming meetings, settles the offer and schedules
// the next wake. Linking is a separate chain: attachOnceAllowed() gets the calendar, finds the
// event and renames the meeting, then hands over to attach(), which moves the event's notes.
void MeetingCoordinator::observeUpcoming() {
    const std::uint64_t generation = ++upcomingGeneration_;
    withObservationTracking([this] { scheduleCalendarWake(); },
                            [&queue = queue_, alive = std::weak_ptr<int>(lifetime_), this, generation] {
                                queue.async([alive, this, generation] {
                                    if (!alive.expired() && generation == upcomingGeneration_) {
                                        observeUpcoming();
                                    }
                                });
                            });
}

// Sets one timer for the nearest start or end, dropping the previous one first, so that an empty
// list leaves no wake behind. At 10:10, a meeting from 10:00 to 11:00 counts with its end and one
// from 10:30 with its start, so the timer is set for 10:30.
void MeetingCoordinator::scheduleCalendarWake() {
    calendarWakeTask_.reset();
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
    // A time that has already passed is raised to zero and wakes without delay.
    const double seconds = std::max(0.0, next->secondsSince(now));
    const auto delay =
        std::chrono::duration_cast<platform::Clock::Duration>(std::chrono::duration<double>(seconds));
    calendarWakeTask_ = MainQueueTimer::start(clock_, queue_, delay, lifetime_,
                                              [this, wakeTime = *next] { calendarWake(wakeTime); });
}

// Handles one wake. The moment is never earlier than the planned time, even if now_() reads
// slightly before it; otherwise the meeting the timer was set for could fail the start check.
void MeetingCoordinator::calendarWake(platform::Date wakeTime) {
    const platform::Date moment = std::max(wakeTime, now_());
    state_.recomputeUpcoming(moment);
    const std::optional<Offer>& offer = state_.offer.get();
    // An end equal to the moment counts as over, so the wake set for a meeting's end already meets
    // this condition.
    if (offer && offer->source.empty() && offer->event && offer->event->end <= moment) {
        // A calendar offer goes once its meeting is over; a detected call's offer stays.
        dismissOffer();
    }
    std::optional<CalendarMeeting> chosen;
    for (const CalendarMeeting& meeting : state_.upcoming.get()) {
        // Takes starts after the last wake, up to and including this moment. With the last wake at
        // 10:00 and the moment at 11:00, a 10:00 start is left out, and of starts at 10:30 and
        // 11:00 the later is chosen.
        if (meeting.start > lastCalendarWake_ && meeting.start <= moment &&
            (!chosen || meeting.start > chosen->start)) {
            chosen = meeting;
        }
    }
    // Moves on whether or not an offer follows, so a start that passed during a recording is not
    // brought up by a later wake.
    lastCalendarWake_ = moment;
    // A recording or an offer still standing takes precedence. Remembering the event's id keeps it
    // from being offered here again, even if its start moves to a later time.
    if (chosen && !isRecording() && !state_.offer.get() && !offeredEvents_.contains(chosen->id)) {
        offeredEvents_.insert(chosen->id);
        raise(Offer{"", chosen});
    }
    scheduleCalendarWake();
}

// Moves the event's notes and attendees to the meeting, then updates the selection and reloads the
// meeting. A failure is logged and still runs the completion, leaving selection and notepad as
// they were. If the coordinator is gone by then, nothing more happens and the completion is not
// run.
void MeetingCoordinator::attach(const platform::UUID& meetingID, const CalendarMeeting& event,
                                Completion completion) {
    state_.attachEventNotes(event.id, meetingID, event.attendees,
                            [this, alive = std::weak_ptr<int>(lifetime_), meetingID, eventID = event.id,
                             completion = std::move(completion)](const std::exception_ptr& error) mutable {
                                if (alive.expired()) {
                                    return;
                                }
                                if (error) {
                                    logger_.error("attach to calendar meeting failed: {}",
                                                  platform::log::pub(describeError(error)));
                                    finishCompletion(completion);
                                    return;
                                }
                                const auto& selection = state_.selection.get();
                                // Checked after the notes have moved, since the user may have
                                // selected something else meanwhile; the selection changes only if
                                // this event is still the selected one.
                                if (selection && selection->eventCase() &&
                                    selection->eventCase()->id == eventID) {
                                    state_.applySelection(WindowSelection::meeting(meetingID));
                                }
                                // The completion is handed on here, not run, so it belongs to the
                                // reload from now on.
                                state_.reloadNotepadMeeting(meetingID, std::move(completion));
                            });
}

// A chain of awaits in which each step starts from the previous one's continuation. It ends early,
// running the completion without linking, when the calendar request throws or no event matches the
// start.
void MeetingCoordinator::attachOnceAllowed(const platform::UUID& meetingID, platform::Date startedAt,
                                           std::string fallbackTitle, Completion completion) {
    await([calendar = calendar_] { return calendar->requestAccess(); },
          [this, meetingID, startedAt, fallbackTitle = std::move(fallbackTitle),
           completion = std::move(completion)](Awaited<CalendarFeed::Snapshot>& result) mutable {
              CalendarFeed::Snapshot snapshot;
              try {
                  snapshot = result.get();
              } catch (...) {
                  finishCompletion(completion);
                  return;
              }
              // The fresh snapshot reaches the app state even when no event matches below.
              state_.applyCalendar(snapshot);
              // Searches by the recording's start, not the present time, as the access request may
              // take a while. For a recording begun at 10:58 and access granted at 11:02, a
              // meeting from 10:30 to 11:00 is still the one meant.
              const std::optional<CalendarMeeting> found =
                  CalendarMeeting::containing(startedAt, snapshot.meetings);
              if (!found) {
                  finishCompletion(completion);
                  return;
              }
              await(
                  [store = store_, meetingID, fallbackTitle, title = found->title] {
                      std::optional<Store::WholeMeeting> stored;
                      try {
                          stored = store->meeting(meetingID);
                      } catch (...) {
                          // Unreadable counts as not found.
                      }
                      // A title the user gave meanwhile stays.
                      const bool untouched = stored && stored->meeting.title == fallbackTitle;
                      // Only a title still equal to the fallback is replaced. A meeting that is
                      // missing or cannot be read is not renamed either, yet the chain goes on to
                      // the link.
                      if (untouched) {
                          try {
                              store->renameMeeting(meetingID, title);
                          } catch (...) {
                              // The link below is made all the same.
                          }
                      }
                      return untouched;
                  },
                  [this, meetingID, event = *found,
                   completion = std::move(completion)](Awaited<bool>& renamed) mutable {
                      bool untouched = false;
                      try {
                          untouched = renamed.get();
                      } catch (...) {
                      }
                      const auto& active = state_.activeMeeting.get();
                      // The active meeting carries its own copy of the title, so it is updated
                      // too, provided this meeting is still the active one after the awaits. get()
                      // gives a const reference, hence the changed copy.
                      if (untouched && active && active->id == meetingID) {
                          ActiveMeeting retitled = *active;
                          retitled.title = event.title;
                          state_.applyActiveMeeting(retitled);
                      }
                      // Comes after the rename has finished, so the reload at the end of attach()
                      // follows the title change in the store.
                      attach(meetingID, event, std::move(completion));
                  });
          });
}

} // namespace tamsel::app
