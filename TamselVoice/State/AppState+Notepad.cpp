// What the floating notepad shows while a meeting records and just after, and the data behind it.
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

// A meeting that is recording comes before an ended one, and none means no notepad. An active
// meeting that is no longer recording falls through to the ended one.
std::optional<NotepadContent> AppState::notepad() const {
    // Hidden for the meeting the user closed it for, and while the key main window shows that meeting.
    const auto hidden = [this](const platform::UUID& id) {
        // The mark names one meeting, so closing the notepad for it does not hide the next one's.
        if (notepadClosedID.get() == id) {
            return true;
        }
        const auto& current = selection.get();
        return windowKey.get() && current && current->isMeeting(id);
    };
    const auto& active = activeMeeting.get();
    if (active && active->state == Meeting::State::recording) {
        if (hidden(active->id)) {
            // Returns at once, so a hidden recording does not bring up an ended meeting in its
            // place.
            return std::nullopt;
        }
        return NotepadContent::recording(*active);
    }
    if (const auto& ended = notepadEnded.get()) {
        if (hidden(ended->id)) {
            return std::nullopt;
        }
        return NotepadContent::ended(*ended);
    }
    return std::nullopt;
}

// Only a recording with a new id resets the notepad and loads its data. A changed title or state
// of the same meeting just replaces the value.
void AppState::applyActiveMeeting(const std::optional<ActiveMeeting>& meeting) {
    if (meeting == activeMeeting.get()) {
        return;
    }
    // Copied out before the set below replaces the former meeting.
    const std::optional<platform::UUID> formerID =
        activeMeeting.get() ? std::optional(activeMeeting.get()->id) : std::nullopt;
    activeMeeting.set(meeting);
    if (meeting && meeting->state == Meeting::State::recording && meeting->id != formerID) {
        notepadMeetingStarted();
        // Set before the reload is started, since the reload takes its meeting from this target.
        // The former meeting's data is dropped too, so it is not shown under the new one.
        notepadTargetID.set(meeting->id);
        if (notepadMeeting.get()) {
            notepadMeeting.set(std::nullopt);
        }
        startTask([this] { reloadNotepadMeeting(std::nullopt); });
        return;
    }
    // The ended meeting has to be applied before the active one is cleared. In the other order the
    // target and data are already gone when the notepad turns to the ended meeting.
    if (!meeting) {
        // An ended meeting keeps its target and data, so the notepad goes on showing it.
        if (notepadEnded.get()) {
            return;
        }
        notepadTargetID.set(std::nullopt);
        if (notepadMeeting.get()) {
            notepadMeeting.set(std::nullopt);
        }
    }
}

// Changes the state alone and does not pass through applyActiveMeeting, so the notepad's target,
// data and tab stay as they are. Without an active meeting it does nothing.
void AppState::applyActiveMeetingState(Meeting::State state) {
    const auto& active = activeMeeting.get();
    if (!active || active->state == state) {
        return;
    }
    ActiveMeeting changed = *active;
    changed.state = state;
    activeMeeting.set(std::move(changed));
}

// Clears what belongs to the former meeting: its chat, its ended entry, the closed mark and the
// chosen tab. Fields that already have their starting value are not set again.
void AppState::notepadMeetingStarted() {
    if (notepadChatOpen.get()) {
        notepadChatOpen.set(false);
    }
    if (!notepadChat.get().empty()) {
        notepadChat.set({});
    }
    if (notepadChatFocusMs.get()) {
        notepadChatFocusMs.set(std::nullopt);
    }
    if (notepadEnded.get()) {
        notepadEnded.set(std::nullopt);
    }
    if (notepadClosedID.get()) {
        notepadClosedID.set(std::nullopt);
    }
    if (notepadTab.get() != PageTab::notes) {
        notepadTab.set(PageTab::notes);
    }
}

void AppState::closeNotepad() {
    // Asked before anything is cleared, because the content shown supplies the id to mark as
    // closed.
    if (const auto shown = notepad()) {
        notepadClosedID.set(shown->id());
    }
    if (!notepadEnded.get()) {
        // A recording's notepad only hides; the recording and its data go on.
        return;
    }
    notepadEnded.set(std::nullopt);
    // A load still running finds another target when it ends and drops its result, so the closed
    // meeting's data does not come back.
    notepadTargetID.set(std::nullopt);
    if (notepadMeeting.get()) {
        notepadMeeting.set(std::nullopt);
    }
}

// Brings back a recording's notepad. An ended meeting was discarded on closing, so for it there is
// nothing left to show.
void AppState::reopenNotepad() {
    if (notepadClosedID.get()) {
        notepadClosedID.set(std::nullopt);
    }
}

void AppState::applyNotepadEnded(const std::optional<EndedMeeting>& ended) {
    if (ended != notepadEnded.get()) {
        notepadEnded.set(ended);
    }
}

void AppState::applyNotepadTab(PageTab tab) {
    if (notepadTab.get() != tab) {
        notepadTab.set(tab);
    }
}

// Without an id it reloads whatever the notepad targets; an id other than the target's does
// nothing. The completion is called on the early return as well as after a failed or stale load,
// because the notes write waits for it before going on.
void AppState::reloadNotepadMeeting(const std::optional<platform::UUID>& meetingID, Completion completion) {
    const std::optional<platform::UUID> target = notepadTargetID.get();
    std::shared_ptr<Store> opened = store.get();
    if (!target || (meetingID && meetingID != target) || !opened) {
        complete(std::move(completion));
        return;
    }
    // Numbers the loads, so that only the latest one may set the data.
    const std::int64_t generation = notepadLoadGeneration.get() + 1;
    notepadLoadGeneration.set(generation);
    await([opened, id = *target] { return opened->meeting(id); },
          [this, id = *target, generation, writes = notesWritesDone(*target),
           completion = std::move(completion)](Awaited<std::optional<Store::WholeMeeting>>& result) mutable {
              std::optional<Store::WholeMeeting> loaded;
              try {
                  loaded = std::move(result.get());
              } catch (...) {
                  // The data stays as it was; the next reload tries again.
              }
              // A write that ended during the load may have removed the pending text while the
              // load still read the older notes. Showing those would bring the old text back, so
              // it loads again, handing the completion on. If a newer load has begun, that one
              // takes over.
              if (notesWritesDone(id) != writes && notepadLoadGeneration.get() == generation) {
                  reloadNotepadMeeting(id, std::move(completion));
                  return;
              }
              // A later load, or another meeting in the notepad, makes this result stale.
              if (loaded && notepadTargetID.get() == id && notepadLoadGeneration.get() == generation) {
                  layPendingNotes(id, loaded->notes);
                  NotepadMeeting shown{
                      std::move(loaded->meeting), std::move(loaded->notes),
                      Transcript::turns(loaded->segments, vocabulary.get(), loaded->speakerTurns)};
                  if (shown != notepadMeeting.get()) {
                      notepadMeeting.set(std::move(shown));
                  }
              }
              complete(std::move(completion));
          });
}

} // namespace tamsel::app
