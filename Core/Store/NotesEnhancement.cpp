/*
 * Moves a meeting's notes enhancement from pending to done or failed, each move in one write of
 * the queue. markPending records the notes revision the request was made for; complete and fail
 * pass that revision again, and the conditions of their UPDATE drop a result that no longer
 * belongs to the pending request. The number of rows changed tells the caller whether the move
 * took place.
 */
#include "Core/Store/NotesEnhancement.h"

#include <string>
#include <type_traits>
#include <variant>

#include "Core/Model/MeetingTitle.h"
#include "Core/Store/Records.h"

namespace tamsel {

namespace {

constexpr std::string_view interruptedReason = "Interrupted. Retry to generate notes.";

// The short codes that reading a failure back recognizes; a service failure keeps its message.
std::string storedReason(const MeetingNotes::EnhancementFailure& failure) {
    using Failure = MeetingNotes::EnhancementFailure;
    // A further failure case without a `message` member fails to compile here until it gets a
    // branch.
    return std::visit(
        [](const auto& value) -> std::string {
            using Case = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<Case, Failure::OutlineChanged>) {
                return "outline-changed";
            } else if constexpr (std::is_same_v<Case, Failure::TooLong>) {
                return "too-long";
            } else {
                return value.message;
            }
        },
        failure.value());
}

// EXISTS yields exactly one row, holding 0 or 1, so there is a row to read even when the meeting
// is gone.
bool meetingExists(Database& database, const platform::UUID& meetingID) {
    return database.fetchOne("SELECT EXISTS(SELECT 1 FROM meeting WHERE id = ?) AS found", {meetingID})
               ->integer("found") != 0;
}

} // namespace

// Returns false when the meeting is gone or its notes are at another revision. A row created here
// starts at revision 0, so for a meeting without notes only revision 0 can be marked.
bool NotesEnhancement::markPending(const platform::UUID& meetingID, std::int64_t notesRevision) const {
    return dbQueue_.write([&](Database& database) {
        if (!meetingExists(database, meetingID)) {
            return false;
        }
        // An enhancement may be asked for from the transcript alone, before any notes.
        database.execute("INSERT OR IGNORE INTO meeting_notes (meeting_id, user_notes, revision, "
                         "enhancement_state) VALUES (?, '', 0, 'none')",
                         {meetingID});
        // The markdown of an earlier enhancement stays, readable while this one is pending.
        database.execute(
            "UPDATE meeting_notes SET enhancement_state = 'pending', enhancement_requested_at = ?, "
            "enhancement_notes_revision = ?, enhancement_failed_reason = NULL "
            "WHERE meeting_id = ? AND revision = ?",
            {platform::Date::now(), notesRevision, meetingID, notesRevision});
        return database.changesCount() > 0;
    });
}

EnhancementWriteOutcome NotesEnhancement::complete(std::string_view markdown,
                                                   const std::optional<std::string>& title,
                                                   const platform::UUID& meetingID,
                                                   std::int64_t notesRevision) const {
    return dbQueue_.write([&](Database& database) {
        // Both revisions must match: if the request was made at 3 and the notes are now at 4,
        // nothing is stored and the outcome is `stale`. A second completion is stale too, as the
        // state is already 'done'.
        database.execute("UPDATE meeting_notes SET enhancement_state = 'done', enhancement_markdown = ?, "
                         "enhancement_done_at = ? WHERE meeting_id = ? AND enhancement_state = 'pending' "
                         "AND enhancement_notes_revision = ? AND revision = ?",
                         {markdown, platform::Date::now(), meetingID, notesRevision, notesRevision});
        if (database.changesCount() == 0) {
            return meetingExists(database, meetingID) ? EnhancementWriteOutcome::stale
                                                      : EnhancementWriteOutcome::missing;
        }
        // Read in the same transaction as the update, so the title rule judges the current title
        // and no rename can come between.
        auto row =
            database.fetchOne("SELECT title, calendar_event_id FROM meeting WHERE id = ?", {meetingID});
        if (row) {
            auto newTitle =
                MeetingTitle::applying(title, row->text("title"), row->optionalText("calendar_event_id"));
            if (newTitle) {
                Records::renameMeeting(meetingID, *newTitle, database);
            }
        }
        return EnhancementWriteOutcome::saved;
    });
}

void NotesEnhancement::fail(const MeetingNotes::EnhancementFailure& failure, const platform::UUID& meetingID,
                            std::int64_t notesRevision) const {
    fail(storedReason(failure), meetingID, notesRevision);
}

// Unlike complete, this does not compare the current revision, so a request still ends as failed
// after the notes were edited. When nothing matches, the call has no effect.
void NotesEnhancement::fail(std::string_view reason, const platform::UUID& meetingID,
                            std::int64_t notesRevision) const {
    dbQueue_.write([&](Database& database) {
        database.execute(
            "UPDATE meeting_notes SET enhancement_state = 'failed', enhancement_failed_reason = ? "
            "WHERE meeting_id = ? AND enhancement_state = 'pending' "
            "AND enhancement_notes_revision = ?",
            {reason, meetingID, notesRevision});
    });
}

// Takes every pending row, whatever its meeting or revision. An enhancement still running would be
// failed as well, and its later complete would find no pending row, so call this only while none
// is under way.
void NotesEnhancement::failInterrupted() const {
    dbQueue_.write([](Database& database) {
        database.execute(
            "UPDATE meeting_notes SET enhancement_state = 'failed', enhancement_failed_reason = ? "
            "WHERE enhancement_state = 'pending'",
            {interruptedReason});
    });
}

} // namespace tamsel
