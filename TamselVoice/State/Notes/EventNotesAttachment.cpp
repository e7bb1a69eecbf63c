#include "TamselVoice/State/Notes/EventNotesAttachment.h"

#include <optional>
#include <utility>

#include "Core/Store/Store.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/Notes/NotesSaver.h"
#include "TamselVoice/State/NotesTarget.h"

namespace tamsel::app {

EventNotesAttachment::EventNotesAttachment(const AlwaysTracked<std::shared_ptr<Store>>& store,
                                           NotesSaver& notes, platform::MainQueue& queue,
                                           platform::Executor& executor)
    : store_(store), notes_(notes), queue_(queue), executor_(executor) {}

void EventNotesAttachment::attach(const std::string& eventID, const platform::UUID& meetingID,
                                  const std::vector<std::string>& attendees,
                                  std::function<void(std::exception_ptr)> completion) {
    std::shared_ptr<Store> opened = store_.get();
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
        awaitStep(
            executor_, queue_, lifetime_,
            [opened, eventID, meetingID, attendees] {
                opened->attachMeeting(meetingID, eventID, attendees);
                return true;
            },
            [this, meetingID, carriedOver, finish](Awaited<bool>& result) {
                try {
                    result.get();
                } catch (...) {
                    if (!carriedOver) {
                        finish(std::current_exception());
                        return;
                    }
                    // The carried-over text waits under the meeting; its editor offers to save it again.
                    notes_.recordFailure(NotesTarget::meeting(meetingID),
                                         "Couldn't link the calendar meeting. Retry saving your outline.");
                }
                finish(nullptr);
            });
    };
    notes_.flush(std::nullopt, [this, opened, eventID, meetingID, link, finish](bool written) {
        if (written || !notes_.isPending(NotesTarget::event(eventID))) {
            link(false);
            return;
        }
        // The event's text is not stored: it goes onto the meeting in memory, before its own notes.
        awaitStep(
            executor_, queue_, lifetime_, [opened, meetingID] { return opened->meeting(meetingID); },
            [this, eventID, meetingID, link, finish](Awaited<std::optional<Store::WholeMeeting>>& result) {
                std::optional<Store::WholeMeeting> loaded;
                try {
                    loaded = std::move(result.get());
                } catch (...) {
                    finish(std::current_exception());
                    return;
                }
                // The pending notes are read now, after the load, so edits made meanwhile on either page are
                // kept.
                link(notes_.carryOver(eventID, meetingID, loaded ? loaded->notes.userNotes : std::string()));
            });
    });
}

} // namespace tamsel::app
