/*
 * Reads what changed in the shown meeting on the executor and folds it into a held copy on the
 * main queue. Each reload takes a new generation number; take then merges the result, updates the
 * turns and writes the shown meeting. A read overtaken by a notes write, or one that no longer
 * fits the held copy, is run again, and the completion travels with the rerun instead of being
 * posted twice.
 */
#include "TamselVoice/State/NotepadMeetingLoader.h"

#include <utility>

#include "Core/Store/MeetingChangesMerge.h"
#include "Core/Transcription/GrowingTurns.h"
#include "TamselVoice/State/Notes/NotesSaver.h"

namespace tamsel::app {

NotepadMeetingLoader::NotepadMeetingLoader(Fields fields, const NotesSaver& notes,
                                           LayPendingNotes layPendingNotes, platform::MainQueue& queue,
                                           platform::Executor& executor)
    : fields_(fields), notes_(notes), layPendingNotes_(std::move(layPendingNotes)), queue_(queue),
      executor_(executor), turns_(std::make_unique<GrowingTurns>()) {}

NotepadMeetingLoader::~NotepadMeetingLoader() = default;

void NotepadMeetingLoader::reload(const std::optional<platform::UUID>& meetingID, Completion completion) {
    const std::optional<platform::UUID> target = fields_.notepadTargetID.get();
    std::shared_ptr<Store> opened = fields_.store.get();
    if (!target || (meetingID && meetingID != target) || !opened) {
        postCompletion(queue_, std::move(completion));
        return;
    }
    // The number is compared again when the result returns: once load 8 has started, load 7 can no
    // longer change what is shown, whichever finishes first.
    const std::int64_t generation = fields_.notepadLoadGeneration.get() + 1;
    fields_.notepadLoadGeneration.set(generation);
    // A mark counts only for the meeting it was read from; after a switch the read starts from a
    // default mark.
    const Store::MeetingMark since =
        held_ && held_->whole.meeting.id == *target ? held_->mark : Store::MeetingMark{};
    // The count of finished writes is sampled before the read is started, so a write that ends
    // during the read shows up as a different count.
    awaitStep(
        executor_, queue_, lifetime_,
        [opened, id = *target, since] { return opened->meetingChanges(id, since); },
        [this, id = *target, generation, writes = notes_.writesDone(*target),
         completion = std::move(completion)](Awaited<std::optional<Store::MeetingChanges>>& result) mutable {
            std::optional<Store::MeetingChanges> changes;
            try {
                changes = std::move(result.get());
            } catch (...) {
                // The data stays as it was; the next reload tries again.
            }
            const bool latest = fields_.notepadLoadGeneration.get() == generation;
            // The notes just read may be older than that write, and the written text may no longer
            // be pending to cover them. An overtaken load does not rerun; it only completes.
            if (notes_.writesDone(id) != writes && latest) {
                reload(id, std::move(completion));
                return;
            }
            // A later load, or another meeting in the notepad, makes this result stale.
            if (changes && fields_.notepadTargetID.get() == id && latest && !take(id, std::move(*changes))) {
                // The rerun takes its starting mark from the copy held now.
                reload(id, std::move(completion));
                return;
            }
            postCompletion(queue_, std::move(completion));
        });
}

bool NotepadMeetingLoader::take(const platform::UUID& meetingID, Store::MeetingChanges changes) {
    const bool heldHere = held_ && held_->whole.meeting.id == meetingID;
    // Copied first because `changes` is moved from below.
    const Store::MeetingMark mark = changes.mark;
    switch (MeetingChangesMerge::fit(heldHere ? held_->mark : Store::MeetingMark{}, changes)) {
    case MeetingChangesMerge::Fit::stale:
        return false;
    case MeetingChangesMerge::Fit::whole:
        // A whole read of the same meeting keeps the turn builder's earlier work; another
        // meeting's turns must not carry over.
        if (!heldHere) {
            turns_->reset();
        }
        held_ = Held{MeetingChangesMerge::whole(std::move(changes)), mark};
        break;
    case MeetingChangesMerge::Fit::follows:
        MeetingChangesMerge::apply(held_->whole, std::move(changes));
        held_->mark = mark;
        break;
    }
    // Unsaved text goes onto a copy, so the held notes stay as the store gave them for the next
    // merge.
    MeetingNotes notes = held_->whole.notes;
    layPendingNotes_(meetingID, notes);
    const std::size_t unchanged =
        turns_->update(held_->whole.segments, fields_.vocabulary.get(), held_->whole.speakerTurns);
    const std::vector<TranscriptTurn>& built = turns_->turns();
    const std::optional<NotepadMeeting>& shown = fields_.notepadMeeting.get();
    if (!shown || shown->meeting.id != meetingID) {
        fields_.notepadMeeting.set(NotepadMeeting{held_->whole.meeting, std::move(notes), built});
        return true;
    }
    // The turns before the first change are those shown: only the rest is compared and copied.
    const std::size_t kept = std::min(unchanged, shown->turns.size());
    const bool turnsSame = kept == built.size() && kept == shown->turns.size();
    // Nothing differs, so the field is left unmodified.
    if (turnsSame && shown->meeting == held_->whole.meeting && shown->notes == notes) {
        return true;
    }
    fields_.notepadMeeting.modify([&](std::optional<NotepadMeeting>& content) {
        content->meeting = held_->whole.meeting;
        content->notes = std::move(notes);
        // With 40 turns shown, 42 built and 39 unchanged, the 40th is erased and the last three
        // built are appended.
        content->turns.erase(content->turns.begin() + std::ptrdiff_t(kept), content->turns.end());
        content->turns.insert(content->turns.end(), built.begin() + std::ptrdiff_t(kept), built.end());
    });
    return true;
}

} // namespace tamsel::app
