// Linking recordings to their calendar meetings.
#include "TamselVoice/State/Meetings/MeetingCalendarLink.h"

#include <utility>

#include "Core/Store/Store.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Meetings/MeetingCoordinatorSupport.h"

namespace tamsel::app {

MeetingCalendarLink::MeetingCalendarLink(AppState& state, std::shared_ptr<Store> store,
                                         std::shared_ptr<CalendarService> calendar,
                                         platform::MainQueue& queue, platform::Executor& executor)
    : state_(state), store_(std::move(store)), calendar_(std::move(calendar)), queue_(queue),
      executor_(executor) {}

// Stores the link through AppState, then moves the selection from the event to its meeting and
// reloads the notepad. The completion is passed along the chain and is finished either here on
// failure or by the reload.
void MeetingCalendarLink::attach(const platform::UUID& meetingID, const CalendarMeeting& event,
                                 Completion completion) {
    state_.attachEventNotes(event.id, meetingID, event.attendees,
                            [this, alive = std::weak_ptr<int>(lifetime_), meetingID, eventID = event.id,
                             completion = std::move(completion)](const std::exception_ptr& error) mutable {
                                // `this` is valid only while the lifetime token is, so the token
                                // is checked before any member is touched. If the link object has
                                // gone, nothing more happens and the completion isn't run.
                                if (alive.expired()) {
                                    return;
                                }
                                if (error) {
                                    logger_.error("attach to calendar meeting failed: {}",
                                                  platform::log::pub(describeError(error)));
                                    // A failure goes to the log only; the completion is finished
                                    // without an error, so its caller can't tell this from
                                    // success.
                                    finishCompletion(completion);
                                    return;
                                }
                                const auto& selection = state_.selection.get();
                                // The user may have selected something else while the link was
                                // being stored; only a selection still on this event is moved.
                                if (selection && selection->eventCase() &&
                                    selection->eventCase()->id == eventID) {
                                    state_.applySelection(WindowSelection::meeting(meetingID));
                                }
                                state_.reloadNotepadMeeting(meetingID, std::move(completion));
                            });
}

// Works in stages: ask for calendar access, find the event under way at `startedAt`, give the
// recording that event's title if its own is still the fallback, then attach. The completion is
// moved from stage to stage, and the stages that give up early finish it themselves.
void MeetingCalendarLink::attachOnceAllowed(const platform::UUID& meetingID, platform::Date startedAt,
                                            std::string fallbackTitle, Completion completion) {
    // The work captures its own shared pointer to the calendar service instead of `this`, which
    // keeps the service alive while the request runs.
    await([calendar = calendar_] { return calendar->requestAccess(); },
          [this, meetingID, startedAt, fallbackTitle = std::move(fallbackTitle),
           completion = std::move(completion)](Awaited<CalendarFeed::Snapshot>& result) mutable {
              CalendarFeed::Snapshot snapshot;
              try {
                  // get() rethrows what the access request threw; without a snapshot there is
                  // nothing to link, so the flow ends here.
                  snapshot = result.get();
              } catch (...) {
                  finishCompletion(completion);
                  return;
              }
              // The fresh snapshot is applied even when no event matches below, so the rest of the
              // app sees the calendar as well.
              state_.applyCalendar(snapshot);
              const std::optional<CalendarMeeting> found =
                  CalendarMeeting::containing(startedAt, snapshot.meetings);
              if (!found) {
                  finishCompletion(completion);
                  return;
              }
              // Reading and renaming happen in one piece of work, which reports whether the title
              // was still the fallback. With the fallback "Meeting" and an event titled
              // "Planning", a stored "Meeting" becomes "Planning", while a stored "Budget" stays.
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
                      // Stays false if get() throws, so the title on screen is then left alone.
                      bool untouched = false;
                      try {
                          untouched = renamed.get();
                      } catch (...) {
                      }
                      const auto& active = state_.activeMeeting.get();
                      // The meeting may have ended or another may have started meanwhile, so the
                      // id is compared before the active meeting is retitled.
                      if (untouched && active && active->id == meetingID) {
                          // The state hands out a const reference, so a copy is changed and
                          // applied as a whole.
                          ActiveMeeting retitled = *active;
                          retitled.title = event.title;
                          state_.applyActiveMeeting(retitled);
                      }
                      // Runs whatever became of the title, because the link doesn't depend on the
                      // rename.
                      attach(meetingID, event, std::move(completion));
                  });
          });
}

} // namespace tamsel::app
