// The write path of the user's notes: pending text per target, the quiet-period timer, and one flush at
// a time.
#include <algorithm>
#include <chrono>
#include <exception>
#include <memory>
#include <utility>

#include "TamselVoice/State/AppState.h"

namespace tamsel::app {

namespace {

// A pause this long after the last change writes the notes...
constexpr platform::Clock::Duration notesQuietPeriod = std::chrono::milliseconds(500);
// ...and continuous typing is written this long after its first unwritten change.
constexpr platform::Clock::Duration notesLongestWait = std::chrono::seconds(1);

// The reason follows it in the errors that the write path records.
const std::string outlineFailurePrefix = "Couldn't save your outline: ";

// The copy's notes take the text, one revision ahead; false when they already hold it.
bool takeUserNotes(MeetingNotes& notes, const std::string& text) {
    if (notes.userNotes == text) {
        return false;
    }
    notes.userNotes = text;
    ++notes.revision;
    return true;
}

} // namespace

// The targets one flush writes, the next one to write, and whether every write so far succeeded.
struct AppState::NotesWrite {
    // Held for the whole flush, so all its writes go to the same store.
    std::shared_ptr<Store> store;
    // Fixed when the flush starts; a target first edited later waits for another flush.
    std::vector<NotesTarget> targets;
    std::size_t next = 0;
    bool allWritten = true;
    // Gets true only if no write failed and none of the targets has text pending at the end.
    std::function<void(bool)> done;
};

// Puts the text into the copies on the main page and in the notepad at once, so both agree before
// anything is stored, then schedules the write. The write is scheduled even if neither shows the
// meeting.
void AppState::saveNotes(const std::string& text, const platform::UUID& meetingID) {
    if (const auto& selected = selectedMeeting.get(); selected && selected->meeting.id == meetingID) {
        Store::WholeMeeting changed = *selected;
        if (takeUserNotes(changed.notes, text)) {
            applySelectedMeeting(std::move(changed));
        }
    }
    if (const auto& shown = notepadMeeting.get(); shown && shown->meeting.id == meetingID) {
        NotepadMeeting changed = *shown;
        if (takeUserNotes(changed.notes, text)) {
            notepadMeeting.set(std::move(changed));
        }
    }
    debounceNotes(text, NotesTarget::meeting(meetingID));
}

void AppState::saveNotes(const std::string& text) {
    if (const auto& selected = selectedMeeting.get()) {
        // The id is copied because the call replaces the selected meeting, and a reference into it
        // would not outlast that.
        saveNotes(text, platform::UUID(selected->meeting.id));
    }
}

// Each change moves the timer, but not past the deadline set by the first one. Changes at 0, 200,
// 400 and 600 ms aim at 500, 700, 900 and then 1000 ms, not 1100.
void AppState::debounceNotes(const std::string& text, const NotesTarget& target) {
    pendingNotes.modify([&](auto& pending) { pending[target] = text; });
    // Counts changes, not different texts; continueNotesWrite uses it to notice an edit made
    // during a write.
    notesEditRevisions.modify([&](auto& revisions) { ++revisions[target]; });
    const platform::Clock::TimePoint now = clock_->now();
    if (!notesSaveDeadline.get()) {
        notesSaveDeadline.set(now + notesLongestWait);
    }
    const platform::Clock::TimePoint firing = std::min(*notesSaveDeadline.get(), now + notesQuietPeriod);
    if (const auto& armed = notesSaveTask.get()) {
        armed->request_stop();
    }
    TaskHandle timer;
    notesSaveTask.set(timer);
    runOffMain(timer.get_token(), [this, alive = std::weak_ptr<int>(lifetime_), clock = clock_, firing,
                                   timer](std::stop_token sleeping) {
        if (!clock->sleepUntil(firing, sleeping)) {
            return;
        }
        // The state is changed on the queue, not on the sleeping thread. A new edit can stop this
        // timer after it woke but before this runs, so the stop is checked again here.
        queue_.async([this, alive, timer] {
            // Re-armed or gone meanwhile: the newer timer, if any, writes.
            if (alive.expired() || timer.stop_requested()) {
                return;
            }
            notesSaveTask.set(std::nullopt);
            flushNotes(std::nullopt);
        });
    });
}

// Only one flush runs at a time; a call made meanwhile waits and then flushes for itself, so its
// completion tells about its own target. No target means everything pending.
void AppState::flushNotes(const std::optional<NotesTarget>& target, std::function<void(bool)> completion) {
    if (flushTask.get()) {
        // Asks again once the running flush ends: another waiter may have started a newer one by then.
        flushWaiters_.push_back([this, target, completion = std::move(completion)]() mutable {
            flushNotes(target, std::move(completion));
        });
        return;
    }
    // Set before the task is started, so a call that comes before the task runs already waits.
    flushTask.set(TaskHandle());
    startTask([this, target, completion = std::move(completion)]() mutable {
        writePendingNotes(target, [this, completion = std::move(completion)](bool written) {
            // Cleared before the waiters and the completion run; otherwise a flush they ask for
            // would queue up behind one that has already ended.
            flushTask.set(std::nullopt);
            // The list is emptied before the loop, since a waiter that finds a newer flush running
            // adds itself again.
            for (Completion& waiter : std::exchange(flushWaiters_, {})) {
                startTask(std::move(waiter));
            }
            if (completion) {
                completion(written);
            }
        });
    });
}

void AppState::writePendingNotes(const std::optional<NotesTarget>& target, std::function<void(bool)> done) {
    const auto& pending = pendingNotes.get();
    // The timer may be cancelled only if this flush leaves it nothing to write. With notes pending
    // for A and B, a flush of A alone keeps it running for B. With nothing pending the condition
    // holds too.
    const bool coversEveryPending =
        !target || std::all_of(pending.begin(), pending.end(),
                               [&](const auto& entry) { return entry.first == *target; });
    if (coversEveryPending) {
        if (const auto& armed = notesSaveTask.get()) {
            armed->request_stop();
        }
        notesSaveTask.set(std::nullopt);
        // The next edit then starts a new longest wait.
        notesSaveDeadline.set(std::nullopt);
    }
    auto write = std::make_shared<NotesWrite>();
    if (target) {
        write->targets.push_back(*target);
    } else {
        for (const auto& entry : pending) {
            write->targets.push_back(entry.first);
        }
    }
    std::erase_if(write->targets, [&](const NotesTarget& each) { return !pending.contains(each); });
    if (write->targets.empty()) {
        // Nothing pending counts as written.
        done(true);
        return;
    }
    write->store = store.get();
    if (!write->store) {
        // The texts stay pending, so a later flush can still write them.
        notesSaveErrors.modify([&](auto& errors) {
            for (const NotesTarget& each : write->targets) {
                errors[each] = outlineFailurePrefix + "storage unavailable.";
            }
        });
        done(false);
        return;
    }
    write->done = std::move(done);
    continueNotesWrite(std::move(write));
}

// Writes one target, then calls itself from the result for the next, until it reaches the end of
// the list.
void AppState::continueNotesWrite(std::shared_ptr<NotesWrite> write) {
    const auto& pending = pendingNotes.get();
    // A target can lose its pending text while an earlier write runs, for example when event notes
    // move to a meeting.
    while (write->next < write->targets.size() && !pending.contains(write->targets[write->next])) {
        ++write->next;
    }
    if (write->next == write->targets.size()) {
        // An edit made during its own write also makes this false, although the write succeeded.
        const bool stored =
            write->allWritten && std::none_of(write->targets.begin(), write->targets.end(),
                                              [&](const auto& each) { return pending.contains(each); });
        write->done(stored);
        return;
    }
    // Advanced before the write, so a failed target is passed over instead of tried again in this
    // flush.
    const NotesTarget target = write->targets[write->next++];
    const std::string text = pending.at(target);
    const auto revisions = notesEditRevisions.get().find(target);
    // The revision that goes with this text, to be compared when the write ends.
    const std::int64_t revision = revisions == notesEditRevisions.get().end() ? 0 : revisions->second;
    const auto* meeting = std::get_if<NotesTarget::Meeting>(&target.value());
    const std::optional<platform::UUID> meetingID = meeting ? std::optional(meeting->id) : std::nullopt;
    await(
        [store = write->store, target, text] {
            if (const auto* meeting = std::get_if<NotesTarget::Meeting>(&target.value())) {
                store->saveUserNotes(text, meeting->id);
            } else {
                store->saveEventNotes(text, std::get<NotesTarget::Event>(target.value()).id);
            }
            return true;
        },
        [this, write, target, revision, meetingID](Awaited<bool>& result) {
            try {
                result.get();
            } catch (const std::exception& error) {
                notesSaveErrors.modify(
                    [&](auto& errors) { errors[target] = outlineFailurePrefix + error.what(); });
                // The text stays pending and the remaining targets are still written.
                write->allWritten = false;
                continueNotesWrite(write);
                return;
            }
            if (meetingID) {
                // Counted before the reloads below: a load that started earlier sees the changed
                // count and reads again.
                ++notesWritesDone_[*meetingID];
            }
            // An edit during the write keeps its newer text pending.
            const auto revisions = notesEditRevisions.get().find(target);
            // If the text was taken at revision 3 and an edit made it 4 during the write, the
            // entry stays for the next flush. Erasing it would lose that edit.
            if ((revisions == notesEditRevisions.get().end() ? 0 : revisions->second) == revision) {
                pendingNotes.modify([&](auto& pending) { pending.erase(target); });
            }
            if (notesSaveErrors.get().contains(target)) {
                notesSaveErrors.modify([&](auto& errors) { errors.erase(target); });
            }
            // The reloads go by meeting id, so an event goes straight to the next target.
            if (!meetingID) {
                continueNotesWrite(write);
                return;
            }
            // The next write waits for the reloads: first the selected meeting if it is this one,
            // then the notepad, which goes on at once if it targets another meeting.
            const auto reloadNotepad = [this, write, id = *meetingID] {
                reloadNotepadMeeting(id, [this, write] { continueNotesWrite(write); });
            };
            const auto& current = selection.get();
            if (current && current->isMeeting(*meetingID)) {
                reloadSelectedMeeting(reloadNotepad);
            } else {
                reloadNotepad();
            }
        });
}

// None when the last write succeeded or none has failed. The texts are kept per target, so a
// failure for one meeting does not show on another.
std::optional<std::string> AppState::notesSaveFailure(const platform::UUID& meetingID) const {
    const auto& errors = notesSaveErrors.get();
    const auto found = errors.find(NotesTarget::meeting(meetingID));
    return found == errors.end() ? std::nullopt : std::optional(found->second);
}

std::optional<std::string> AppState::notesSaveFailure(const std::string& eventID) const {
    const auto& errors = notesSaveErrors.get();
    const auto found = errors.find(NotesTarget::event(eventID));
    return found == errors.end() ? std::nullopt : std::optional(found->second);
}

// Only ever grows, so two equal readings mean that no write of this meeting's notes ended between
// them. reloadNotepadMeeting relies on that.
std::uint64_t AppState::notesWritesDone(const platform::UUID& meetingID) const {
    const auto found = notesWritesDone_.find(meetingID);
    return found == notesWritesDone_.end() ? 0 : found->second;
}

bool AppState::hasPendingNotes(const platform::UUID& meetingID) const {
    return pendingNotes.get().contains(NotesTarget::meeting(meetingID));
}

std::int64_t AppState::notesEditRevision(const platform::UUID& meetingID) const {
    const auto& revisions = notesEditRevisions.get();
    const auto found = revisions.find(NotesTarget::meeting(meetingID));
    return found == revisions.end() ? 0 : found->second;
}

std::optional<EnhancementOperation> AppState::enhancementOperation(const platform::UUID& meetingID) const {
    const auto& operations = enhancementOperations.get();
    const auto found = operations.find(meetingID);
    return found == operations.end() ? std::nullopt : std::optional(found->second);
}

void AppState::applyEnhancementOperation(const std::optional<EnhancementOperation>& operation,
                                         const platform::UUID& meetingID) {
    // An absent entry reads as none, so removing what is not there changes nothing.
    if (enhancementOperation(meetingID) == operation) {
        return;
    }
    enhancementOperations.modify([&](auto& operations) {
        if (operation) {
            operations.insert_or_assign(meetingID, *operation);
        } else {
            operations.erase(meetingID);
        }
    });
}

} // namespace tamsel::app
