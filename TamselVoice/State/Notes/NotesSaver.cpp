/*
 * Edited notes wait in a pending map until a flush writes them to the store. An edit arms a timer;
 * when it fires, control hops back to the main queue and starts a flush, which callers can also
 * ask for directly. A flush lists its targets and writes them one after another on the executor,
 * returning to the main queue between writes to update the shared fields. A pending text is
 * dropped after its write only if its edit revision has not moved meanwhile. While flushTask is
 * set, later flushes queue up and ask again when it clears.
 */
#include "TamselVoice/State/Notes/NotesSaver.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <utility>
#include <variant>

#include "Core/Store/Store.h"

namespace tamsel::app {

namespace {

// A pause this long after the last change writes the notes...
constexpr platform::Clock::Duration notesQuietPeriod = std::chrono::milliseconds(500);
// ...and continuous typing is written this long after its first unwritten change.
constexpr platform::Clock::Duration notesLongestWait = std::chrono::seconds(1);

const std::string outlineFailurePrefix = "Couldn't save your outline: ";

} // namespace

// The targets one flush writes, the next one to write, and whether every write so far succeeded.
struct NotesSaver::Write {
    std::shared_ptr<Store> store;
    std::vector<NotesTarget> targets;
    // Moved past a target before its write starts, so a failed target is not tried again within
    // the same flush.
    std::size_t next = 0;
    bool allWritten = true;
    std::function<void(bool)> done;
};

NotesSaver::NotesSaver(Fields fields, ReloadMeeting reloadMeeting, platform::MainQueue& queue,
                       platform::Executor& executor, std::shared_ptr<platform::Clock> clock)
    : fields_(fields), reloadMeeting_(std::move(reloadMeeting)), queue_(queue), executor_(executor),
      clock_(std::move(clock)) {}

void NotesSaver::startTask(std::function<void()> body) {
    queue_.async([alive = std::weak_ptr<int>(lifetime_), body = std::move(body)] {
        if (!alive.expired()) {
            body();
        }
    });
}

void NotesSaver::debounce(const std::string& text, const NotesTarget& target) {
    fields_.pendingNotes.modify([&](auto& pending) { pending[target] = text; });
    fields_.notesEditRevisions.modify([&](auto& revisions) { ++revisions[target]; });
    const platform::Clock::TimePoint now = clock_->now();
    // Set by the first edit after a flush cleared it and left alone by later edits, so steady
    // typing cannot push the write back without end.
    if (!fields_.notesSaveDeadline.get()) {
        fields_.notesSaveDeadline.set(now + notesLongestWait);
    }
    // With edits at 0, 400 and 800 ms the deadline stays at 1000, and the timer is set for 500,
    // then 900, then 1000 rather than 1300.
    const platform::Clock::TimePoint firing =
        std::min(*fields_.notesSaveDeadline.get(), now + notesQuietPeriod);
    if (const auto& armed = fields_.notesSaveTask.get()) {
        armed->request_stop();
    }
    TaskHandle timer;
    fields_.notesSaveTask.set(timer);
    timers_.run(timer.get_token(), [this, alive = std::weak_ptr<int>(lifetime_), clock = clock_, firing,
                                    timer](std::stop_token sleeping) {
        if (!clock->sleepUntil(firing, sleeping)) {
            return;
        }
        // The sleep ends off the main queue, while the fields belong to it, so the flush has to be
        // started from there.
        queue_.async([this, alive, timer] {
            // Re-armed or gone meanwhile: the newer timer, if any, writes.
            if (alive.expired() || timer.stop_requested()) {
                return;
            }
            fields_.notesSaveTask.set(std::nullopt);
            flush(std::nullopt, {});
        });
    });
}

void NotesSaver::flush(const std::optional<NotesTarget>& target, std::function<void(bool)> completion) {
    // flushTask doubles as the busy flag. It is set before the task is queued, so a second request
    // made before the first has begun to write waits as well.
    if (fields_.flushTask.get()) {
        // Asks again once the running flush ends: another waiter may have started a newer one by then.
        flushWaiters_.push_back([this, target, completion = std::move(completion)]() mutable {
            flush(target, std::move(completion));
        });
        return;
    }
    fields_.flushTask.set(TaskHandle());
    startTask([this, target, completion = std::move(completion)]() mutable {
        writePending(target, [this, completion = std::move(completion)](bool written) {
            fields_.flushTask.set(std::nullopt);
            // The list is emptied before the waiters run: the first to run takes flushTask, and
            // the others find it set and queue again in the same order.
            for (Completion& waiter : std::exchange(flushWaiters_, {})) {
                startTask(std::move(waiter));
            }
            // Runs after flushTask is cleared, so a flush requested from inside the completion
            // does not queue behind the one that just ended. The timer passes no completion.
            if (completion) {
                completion(written);
            }
        });
    });
}

void NotesSaver::writePending(const std::optional<NotesTarget>& target, std::function<void(bool)> done) {
    const auto& pending = fields_.pendingNotes.get();
    const bool coversEveryPending =
        !target || std::all_of(pending.begin(), pending.end(),
                               [&](const auto& entry) { return entry.first == *target; });
    // The timer is dropped only when this flush leaves nothing for it. Flushing A while B is also
    // pending keeps it armed for B; with nothing pending the condition holds too, and the timer
    // goes.
    if (coversEveryPending) {
        if (const auto& armed = fields_.notesSaveTask.get()) {
            armed->request_stop();
        }
        fields_.notesSaveTask.set(std::nullopt);
        fields_.notesSaveDeadline.set(std::nullopt);
    }
    auto write = std::make_shared<Write>();
    if (target) {
        write->targets.push_back(*target);
    } else {
        for (const auto& entry : pending) {
            write->targets.push_back(entry.first);
        }
    }
    // Matters for a named target without pending text: the list becomes empty and the flush
    // reports success without needing a store.
    std::erase_if(write->targets, [&](const NotesTarget& each) { return !pending.contains(each); });
    if (write->targets.empty()) {
        done(true);
        return;
    }
    write->store = fields_.store.get();
    if (!write->store) {
        // The pending texts stay in place here, so a later flush can still write them.
        fields_.notesSaveErrors.modify([&](auto& errors) {
            for (const NotesTarget& each : write->targets) {
                errors[each] = outlineFailurePrefix + "storage unavailable.";
            }
        });
        done(false);
        return;
    }
    write->done = std::move(done);
    continueWrite(std::move(write));
}

void NotesSaver::continueWrite(std::shared_ptr<Write> write) {
    const auto& pending = fields_.pendingNotes.get();
    // A target's text can go while an earlier one is being written, for example when carryOver
    // moves an event's notes to a meeting. Such a target is skipped and does not count as a
    // failure.
    while (write->next < write->targets.size() && !pending.contains(write->targets[write->next])) {
        ++write->next;
    }
    if (write->next == write->targets.size()) {
        // A target edited during its own write is still pending at this point, so the flush
        // reports false although no write failed.
        const bool stored =
            write->allWritten && std::none_of(write->targets.begin(), write->targets.end(),
                                              [&](const auto& each) { return pending.contains(each); });
        write->done(stored);
        return;
    }
    const NotesTarget target = write->targets[write->next++];
    const std::string text = pending.at(target);
    // Read together with the text, before leaving the main queue, so that the comparison after the
    // write tells whether this very text is still the latest.
    const std::int64_t revision = editRevision(target);
    const auto* meeting = std::get_if<NotesTarget::Meeting>(&target.value());
    const std::optional<platform::UUID> meetingID = meeting ? std::optional(meeting->id) : std::nullopt;
    // The first function runs on the executor and works on copies, holding its own reference to
    // the store; the second runs back on the main queue.
    awaitStep(
        executor_, queue_, lifetime_,
        [store = write->store, target, text, meetingID] {
            if (meetingID) {
                store->saveUserNotes(text, *meetingID);
            } else {
                store->saveEventNotes(text, std::get<NotesTarget::Event>(target.value()).id);
            }
            return true;
        },
        [this, write, target, revision, meetingID](Awaited<bool>& result) {
            try {
                // Rethrows what the store threw. The text then stays pending, the message is
                // recorded, and the remaining targets are still written.
                result.get();
            } catch (const std::exception& error) {
                recordFailure(target, outlineFailurePrefix + error.what());
                write->allWritten = false;
                continueWrite(write);
                return;
            }
            if (meetingID) {
                ++writesDone_[*meetingID];
            }
            // An edit during the write keeps its newer text pending.
            if (editRevision(target) == revision) {
                fields_.pendingNotes.modify([&](auto& notes) { notes.erase(target); });
            }
            if (fields_.notesSaveErrors.get().contains(target)) {
                fields_.notesSaveErrors.modify([&](auto& errors) { errors.erase(target); });
            }
            if (!meetingID) {
                continueWrite(write);
                return;
            }
            // The next target waits for this reload. ReloadMeeting must run its completion even
            // when loading fails, or flushTask stays set and later flushes never start.
            reloadMeeting_(*meetingID, [this, write] { continueWrite(write); });
        });
}

bool NotesSaver::carryOver(const std::string& eventID, const platform::UUID& meetingID,
                           const std::string& storedNotes) {
    const NotesTarget event = NotesTarget::event(eventID);
    const NotesTarget target = NotesTarget::meeting(meetingID);
    const auto& pending = fields_.pendingNotes.get();
    const auto eventText = pending.find(event);
    if (eventText == pending.end()) {
        return false;
    }
    const auto meetingText = pending.find(target);
    // Pending text wins over storedNotes even when it is empty, since it is the newer state of the
    // meeting's notes.
    const std::string current = meetingText != pending.end() ? meetingText->second : storedNotes;
    // Event text "A" and current "B" give "A\nB"; an empty current gives "A" with no trailing line
    // feed. The result is built before the insert below, which may invalidate both iterators.
    const std::string merged = current.empty() ? eventText->second : eventText->second + "\n" + current;
    fields_.pendingNotes.modify([&](auto& notes) { notes[target] = merged; });
    // Without this, a write of the meeting already under way would see an unchanged revision and
    // erase the merged text. No timer is armed here, so the text waits for one already running or
    // for a later flush.
    fields_.notesEditRevisions.modify([&](auto& revisions) { ++revisions[target]; });
    fields_.notesSaveErrors.modify([&](auto& errors) {
        const auto eventError = errors.find(event);
        if (eventError != errors.end()) {
            // Copied out first, because inserting the meeting's entry may rehash the map and
            // invalidate eventError.
            std::string failure = eventError->second;
            errors[target] = std::move(failure);
        } else {
            errors.erase(target);
        }
    });
    fields_.pendingNotes.modify([&](auto& notes) { notes.erase(event); });
    fields_.notesSaveErrors.modify([&](auto& errors) { errors.erase(event); });
    return true;
}

void NotesSaver::recordFailure(const NotesTarget& target, const std::string& message) {
    fields_.notesSaveErrors.modify([&](auto& errors) { errors[target] = message; });
}

std::optional<std::string> NotesSaver::failure(const NotesTarget& target) const {
    const auto& errors = fields_.notesSaveErrors.get();
    const auto found = errors.find(target);
    return found == errors.end() ? std::nullopt : std::optional(found->second);
}

bool NotesSaver::isPending(const NotesTarget& target) const {
    return fields_.pendingNotes.get().contains(target);
}

std::int64_t NotesSaver::editRevision(const NotesTarget& target) const {
    const auto& revisions = fields_.notesEditRevisions.get();
    const auto found = revisions.find(target);
    // A target never edited counts as revision 0, and the first edit makes it 1.
    return found == revisions.end() ? 0 : found->second;
}

std::uint64_t NotesSaver::writesDone(const platform::UUID& meetingID) const {
    const auto found = writesDone_.find(meetingID);
    return found == writesDone_.end() ? 0 : found->second;
}

} // namespace tamsel::app
