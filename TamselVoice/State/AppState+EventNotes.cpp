// Linking a recording to its calendar event without losing the notes typed on the event's page.
#include <memory>
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

// Flushes all pending notes first, then links, because the store can only move event notes it
// already holds. If the event's text could not be written, it is merged into the meeting's pending
// notes before linking.
void AppState::attachEventNotes(const std::string& eventID, const platform::UUID& meetingID,
                                const std::vector<std::string>& attendees,
                                std::function<void(std::exception_ptr)> completion) {
    std::shared_ptr<Store> opened = store.get();
    // Posts the completion to the queue, so the caller never gets it from inside this call.
    const auto finish = [this, completion = std::move(completion)](std::exception_ptr error) {
        if (completion) {
            queue_.async([completion, error] { completion(error); });
        }
    };
    if (!opened) {
        finish(nullptr);
        return;
    }
    // The store moves the event's stored notes onto the meeting as it links them.
    const auto link = [this, opened, eventID, meetingID, attendees, finish](bool carriedOver) {
        await(
            [opened, eventID, meetingID, attendees] {
                opened->attachMeeting(meetingID, eventID, attendees);
                return true;
            },
            [this, meetingID, carriedOver, finish](Awaited<bool>& result) {
                try {
                    result.get();
                } catch (...) {
                    // With nothing carried over, the failure goes to the caller. After a
                    // carry-over the text already sits under the meeting, so the failure becomes
                    // that meeting's outline error and the completion gets null.
                    if (!carriedOver) {
                        finish(std::current_exception());
                        return;
                    }
                    // The carried-over text waits under the meeting; its editor offers to save it again.
                    notesSaveErrors.modify([&](auto& errors) {
                        errors[NotesTarget::meeting(meetingID)] =
                            "Couldn't link the calendar meeting. Retry saving your outline.";
                    });
                }
                finish(nullptr);
            });
    };
    flushNotes(std::nullopt, [this, opened, eventID, meetingID, link, finish](bool written) {
        const NotesTarget event = NotesTarget::event(eventID);
        // A false result can come from another target, so the event's own entry decides. If only
        // the meeting's write failed, the event's text is stored and the plain link is enough.
        if (written || !pendingNotes.get().contains(event)) {
            link(false);
            return;
        }
        // The event's text is not stored: it goes onto the meeting in memory, before its own notes.
        await([opened, meetingID] { return opened->meeting(meetingID); },
              [this, event, meetingID, link, finish](Awaited<std::optional<Store::WholeMeeting>>& result) {
                  std::optional<Store::WholeMeeting> loaded;
                  try {
                      loaded = std::move(result.get());
                  } catch (...) {
                      // Nothing has been changed yet, so the text stays pending under the event.
                      finish(std::current_exception());
                      return;
                  }
                  const NotesTarget target = NotesTarget::meeting(meetingID);
                  const auto& pending = pendingNotes.get();
                  // Read now, after the load, so edits made meanwhile on either page are kept.
                  const auto eventText = pending.find(event);
                  if (eventText == pending.end()) {
                      link(false);
                      return;
                  }
                  const auto meetingText = pending.find(target);
                  // Pending meeting text is newer than the stored notes, so it wins; a meeting
                  // that was not found counts as empty.
                  const std::string current = meetingText != pending.end() ? meetingText->second
                                              : loaded                     ? loaded->notes.userNotes
                                                                           : std::string();
                  // "Agenda" on the event and "Hello" on the meeting give "Agenda\nHello". The
                  // result is a copy, made before the map behind these iterators changes.
                  const std::string merged =
                      current.empty() ? eventText->second : eventText->second + "\n" + current;
                  pendingNotes.modify([&](auto& notes) { notes[target] = merged; });
                  // A write of the meeting's notes already under way compares this revision when
                  // it ends; the step keeps it from erasing the merged text as if it had been
                  // stored.
                  notesEditRevisions.modify([&](auto& revisions) { ++revisions[target]; });
                  notesSaveErrors.modify([&](auto& errors) {
                      const auto eventError = errors.find(event);
                      if (eventError != errors.end()) {
                          // Copied out before errors[target] can insert into the map that the
                          // iterator points into.
                          std::string failure = eventError->second;
                          errors[target] = std::move(failure);
                      } else {
                          errors.erase(target);
                      }
                  });
                  // Erased only after the meeting has the text, so it is under at least one target
                  // at each moment.
                  pendingNotes.modify([&](auto& notes) { notes.erase(event); });
                  notesSaveErrors.modify([&](auto& errors) { errors.erase(event); });
                  link(true);
              });
    });
}

} // namespace tamsel::app
