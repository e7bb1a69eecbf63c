#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UUID.h"
#include "TamselVoice/State/Awaiting.h"
#include "TamselVoice/State/NotesTarget.h"
#include "TamselVoice/State/OffMainJobs.h"
#include "TamselVoice/State/Tracked.h"

namespace tamsel {
class Store;
}

namespace tamsel::app {

// The write path of the user's notes: pending text per target, the quiet-period timer, one flush at a
// time, and the writes finished per meeting. It writes the fields it is given, which its owner keeps for
// the views; it belongs to the main queue, as they do.
class NotesSaver {
public:
    // The fields it keeps up to date, all owned by the caller and outliving it; it only reads the store.
    struct Fields {
        const AlwaysTracked<std::shared_ptr<Store>>& store;
        Tracked<std::optional<TaskHandle>>& notesSaveTask;
        Tracked<std::optional<platform::Clock::TimePoint>>& notesSaveDeadline;
        Tracked<std::unordered_map<NotesTarget, std::int64_t>>& notesEditRevisions;
        Tracked<std::unordered_map<NotesTarget, std::string>>& pendingNotes;
        Tracked<std::unordered_map<NotesTarget, std::string>>& notesSaveErrors;
        Tracked<std::optional<TaskHandle>>& flushTask;
    };
    // Loads the copies of a meeting the UI holds again after its notes were written, then runs the
    // completion.
    using ReloadMeeting = std::function<void(const platform::UUID& meetingID, Completion)>;

    NotesSaver(Fields fields, ReloadMeeting reloadMeeting, platform::MainQueue& queue,
               platform::Executor& executor, std::shared_ptr<platform::Clock> clock);
    NotesSaver(const NotesSaver&) = delete;
    NotesSaver& operator=(const NotesSaver&) = delete;

    // Keeps the text as the target's pending notes and (re)arms the quiet-period timer.
    void debounce(const std::string& text, const NotesTarget& target);
    // Writes pending notes (all of them without a target) once the running flush is done; completes with
    // whether everything it covered is stored.
    void flush(const std::optional<NotesTarget>& target, std::function<void(bool)> completion);
    // Moves the event's pending notes onto the meeting, before the meeting's own (its pending text, else
    // `storedNotes`), and its save failure with them; false when the event has no pending notes.
    bool carryOver(const std::string& eventID, const platform::UUID& meetingID,
                   const std::string& storedNotes);
    // Shows `message` as the target's save failure.
    void recordFailure(const NotesTarget& target, const std::string& message);

    std::optional<std::string> failure(const NotesTarget& target) const;
    bool isPending(const NotesTarget& target) const;
    // How often the target's notes were edited since launch.
    std::int64_t editRevision(const NotesTarget& target) const;
    // How many notes writes of the meeting have finished.
    std::uint64_t writesDone(const platform::UUID& meetingID) const;

private:
    struct Write;
    // The write a flush runs; `done` gets whether everything it covered is stored.
    void writePending(const std::optional<NotesTarget>& target, std::function<void(bool)> done);
    void continueWrite(std::shared_ptr<Write> write);
    // Runs `body` on the main queue after the current work, unless this saver is gone by then.
    void startTask(std::function<void()> body);

    Fields fields_;
    ReloadMeeting reloadMeeting_;
    platform::MainQueue& queue_;
    platform::Executor& executor_;
    std::shared_ptr<platform::Clock> clock_;
    // Flushes waiting for the running one, in the order they asked.
    std::vector<Completion> flushWaiters_;
    // Notes writes finished per meeting. A load of the meeting begun before one of them may hold the
    // notes that write replaced, after its pending text is gone, so such a load is read again.
    std::unordered_map<platform::UUID, std::uint64_t> writesDone_;
    // Expires with this saver, so awaits that come back later find it gone.
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    // Last, so that going away it stops the timer and waits for it before anything it uses goes.
    OffMainJobs timers_;
};

} // namespace tamsel::app
