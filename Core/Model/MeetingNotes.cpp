/*
 * Interprets the enhancement state held with a meeting's notes: what a failure means and which
 * Markdown may be shown. Failures are classified from the stored text each time they are asked
 * for.
 */
#include "Core/Model/MeetingNotes.h"

namespace tamsel {

MeetingNotes::EnhancementFailure MeetingNotes::EnhancementFailure::fromReason(std::string_view reason) {
    if (reason == "outline-changed" || reason == "Notes changed. Refresh to update." ||
        reason == "Refresh to update") {
        return OutlineChanged{};
    }
    if (reason == "too-long" ||
        reason == "This meeting is too long to enhance. Your notes and transcript are saved.") {
        return TooLong{};
    }
    // The view is copied into an owned string, so the failure can outlive the reason it came from.
    return Service{std::string(reason)};
}

std::optional<MeetingNotes::EnhancementFailure> MeetingNotes::Enhancement::failure() const {
    if (const Failed* failedCase = failed()) {
        return EnhancementFailure::fromReason(failedCase->reason);
    }
    return std::nullopt;
}

std::optional<std::string> MeetingNotes::currentMarkdown() const {
    const Enhancement::Done* doneCase = enhancement.done();
    // Markdown written from revision 2 is withheld once the notes reach revision 3, though
    // readableMarkdown still returns it.
    if (doneCase && doneCase->notesRevision == revision) {
        return doneCase->markdown;
    }
    return std::nullopt;
}

std::optional<std::string> MeetingNotes::readableMarkdown() const {
    if (const Enhancement::Done* doneCase = enhancement.done()) {
        return doneCase->markdown;
    }
    return previousMarkdown;
}

} // namespace tamsel
