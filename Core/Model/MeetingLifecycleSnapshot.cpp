/*
 * Condenses a meeting and its notes into the progress summary, reducing the stored enhancement to
 * a phase without its Markdown.
 */
#include "Core/Model/MeetingLifecycleSnapshot.h"

namespace tamsel {

namespace {

MeetingLifecycleSnapshot::EnhancementPhase phase(const MeetingNotes& notes) {
    using Snapshot = MeetingLifecycleSnapshot;
    const MeetingNotes::Enhancement& enhancement = notes.enhancement;
    if (enhancement.pending()) {
        return Snapshot::Pending{};
    }
    if (const auto* done = enhancement.done()) {
        // Notes enhanced at revision 3 and then saved as revision 4 become stale.
        if (done->notesRevision == notes.revision) {
            return Snapshot::Current{};
        }
        return Snapshot::Stale{};
    }
    if (auto failure = enhancement.failure()) {
        return Snapshot::Failed{*failure};
    }
    return Snapshot::None{};
}

} // namespace

MeetingLifecycleSnapshot MeetingLifecycleSnapshot::of(const Meeting& meeting, const MeetingNotes& notes) {
    // A stale or earlier enhancement still counts as something to show, so the last flag can be
    // true while the phase is pending or failed.
    return MeetingLifecycleSnapshot{
        meeting.id,
        meeting.state,
        meeting.transcriptionError,
        phase(notes),
        notes.enhancement.done() != nullptr || notes.previousMarkdown.has_value(),
    };
}

} // namespace tamsel
