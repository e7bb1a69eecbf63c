// What the meeting coordinator reads and writes of the state beside its plain fields.
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

void AppState::applyCalendar(const CalendarFeed::Snapshot& snapshot) {
    calendarAccess.set(snapshot.access);
    calendarInfos.set(snapshot.calendars);
    calendarMeetings.set(snapshot.meetings);
    // Has to come last: it filters the calendar meetings set just above.
    recomputeUpcoming(platform::Date::now());
}

// Keeps the calendar meetings that have not ended and that no meeting row is linked to. The end is
// exclusive: at 10:30 a meeting ending at 10:30 drops out, while one that began at 10:00 and ends
// at 10:31 stays.
void AppState::recomputeUpcoming(platform::Date now) {
    std::unordered_set<std::string> linked;
    for (const MeetingRow& row : meetingRows.get()) {
        if (row.calendarEventID) {
            linked.insert(*row.calendarEventID);
        }
    }
    std::vector<CalendarMeeting> next;
    for (const CalendarMeeting& meeting : calendarMeetings.get()) {
        if (meeting.end > now && !linked.contains(meeting.id)) {
            next.push_back(meeting);
        }
    }
    upcoming.set(std::move(next));
}

// Zero for a meeting whose notes were never edited. A caller can keep the number and compare it
// later to learn whether an edit came in between.
std::int64_t AppState::notesEditRevision(const platform::UUID& meetingID) const {
    const auto& revisions = notesEditRevisions.get();
    const auto found = revisions.find(NotesTarget::meeting(meetingID));
    return found == revisions.end() ? 0 : found->second;
}

bool AppState::hasPendingNotes(const platform::UUID& meetingID) const {
    return pendingNotes.get().contains(NotesTarget::meeting(meetingID));
}

// No operation means no entry: passing none erases the meeting's entry instead of storing an empty
// one.
void AppState::applyEnhancementOperation(std::optional<EnhancementOperation> operation,
                                         const platform::UUID& meetingID) {
    const auto& operations = enhancementOperations.get();
    const auto found = operations.find(meetingID);
    const std::optional<EnhancementOperation> current =
        found == operations.end() ? std::nullopt : std::optional(found->second);
    // Both sides are optionals, so clearing an absent entry also ends here and leaves the table
    // unmodified.
    if (current == operation) {
        return;
    }
    enhancementOperations.modify([&](auto& table) {
        if (operation) {
            table[meetingID] = *operation;
        } else {
            table.erase(meetingID);
        }
    });
}

void AppState::attachEventNotes(const std::string& eventID, const platform::UUID& meetingID,
                                const std::vector<std::string>& attendees,
                                std::function<void(std::exception_ptr)> completion) {
    // The shared pointer is captured by the work below, which keeps the store alive until the link
    // has been made.
    std::shared_ptr<Store> opened = store.get();
    if (!opened) {
        if (completion) {
            queue_.async([completion = std::move(completion)] {
                completion(std::make_exception_ptr(platform::Error("The store is not open.")));
            });
        }
        return;
    }
    await(
        [opened, eventID, meetingID, attendees] {
            opened->attachMeeting(meetingID, eventID, attendees);
            return true;
        },
        [this, eventID, meetingID, completion = std::move(completion)](Awaited<bool>& result) mutable {
            // Kept in a variable because the outcome is needed twice: to decide whether the notes
            // move, and for the completion.
            std::exception_ptr error;
            try {
                result.get();
            } catch (...) {
                error = std::current_exception();
            }
            // After a failed link the text stays pending under the event, where it was typed.
            if (!error) {
                // Notes typed for the event and not yet written now belong to the meeting.
                const NotesTarget event = NotesTarget::event(eventID);
                // The check is needed for the extraction below: extracting a missing key gives an
                // empty node, whose mapped value must not be read.
                if (pendingNotes.get().contains(event)) {
                    pendingNotes.modify([&](auto& pending) {
                        auto moved = pending.extract(event);
                        pending.insert_or_assign(NotesTarget::meeting(meetingID), std::move(moved.mapped()));
                    });
                }
            }
            if (completion) {
                completion(error);
            }
        });
}

} // namespace tamsel::app
