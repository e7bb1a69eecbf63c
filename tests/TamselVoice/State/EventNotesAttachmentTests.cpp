/*
 * Checks what becomes of notes typed for a calendar event when a recorded meeting is linked to it.
 * Text enters pendingNotes through debounceNotes, attach() runs the link to its end, and the tests
 * then read the pending text, the edit revision, the save failures and the store. Failures come
 * from renaming tables in the test's own store, so the table that is gone decides how far the link
 * gets. A link that fails after text was carried over shows as the meeting's save failure; with
 * nothing carried over, the error goes to the caller.
 */
#include <gtest/gtest.h>

#include <exception>
#include <optional>
#include <string>
#include <vector>

#include "Core/Store/Database.h"
#include "tests/TamselVoice/State/AppStateTestSupport.h"

namespace tamsel::app::testing {
namespace {

// A recorded meeting about to be linked to the calendar event "evt-1".
class EventNotesAttachmentTest : public AppStateTest {
protected:
    EventNotesAttachmentTest() : meeting_(insertedMeeting()) {}

    // The store stops taking event notes, so the event's text stays unwritten.
    void breakEventNotes() {
        // With the table under another name, reads and writes of event notes both fail in the
        // database, while the meeting itself can still be read.
        store_->write([](Database& database) { database.execute("ALTER TABLE event_notes RENAME TO gone"); });
    }

    // Links the meeting and settles; the error it completed with, or nullptr.
    std::exception_ptr attach() {
        // The callback writes to these locals by reference, so it has to run before this returns.
        // The check on done also tells a completion without an error from one that never came.
        bool done = false;
        std::exception_ptr failure;
        state_.attachEventNotes("evt-1", meeting_.id, {"Ana", "Ben"}, [&](std::exception_ptr error) {
            done = true;
            failure = error;
        });
        settle();
        EXPECT_TRUE(done);
        return failure;
    }

    // Declared before meetingTarget_, which is built from its id.
    const Meeting meeting_;
    const NotesTarget event_ = NotesTarget::event("evt-1");
    const NotesTarget meetingTarget_ = NotesTarget::meeting(meeting_.id);
};

TEST_F(EventNotesAttachmentTest, UnwrittenEventNotesGoBeforeTheMeetingsNotesAndAFailedLinkAsksToRetry) {
    // A line break joins the two texts. An empty event text is still put in front, leaving a
    // leading break, while empty meeting notes add no trailing one.
    const struct {
        std::string eventText;
        std::string meetingNotes;
        std::string merged;
    } cases[] = {
        {"A", "B", "A\nB"},
        {"", "B", "\nB"},
        {"A", "", "A"},
    };
    breakEventNotes();
    for (const auto& item : cases) {
        store_->saveUserNotes(item.meetingNotes, meeting_.id);
        // The cases share one fixture, so pending text from the case before is cleared. The
        // revision keeps growing from case to case, hence the comparison with its value just
        // before linking.
        state_.pendingNotes.modify([](auto& pending) { pending.clear(); });
        state_.debounceNotes(item.eventText, event_);
        const std::int64_t revisionBefore = state_.notesEditRevision(meeting_.id);

        // Linking reads the event notes too, so it fails here after the carry-over.
        EXPECT_EQ(attach(), nullptr);
        // The merged text waits under the meeting, and the caller gets no error because the
        // failure is reported on the meeting's notes, where the user can retry.
        EXPECT_EQ(state_.pendingNotes.get().at(meetingTarget_), item.merged);
        EXPECT_EQ(state_.notesEditRevision(meeting_.id), revisionBefore + 1);
        EXPECT_FALSE(state_.pendingNotes.get().contains(event_));
        EXPECT_EQ(state_.notesSaveFailure(std::string("evt-1")), std::nullopt);
        EXPECT_EQ(state_.notesSaveFailure(meeting_.id),
                  "Couldn't link the calendar meeting. Retry saving your outline.");
    }
}

TEST_F(EventNotesAttachmentTest, NotesAllWrittenAreMovedByTheStoreAlone) {
    store_->saveUserNotes("B", meeting_.id);
    state_.debounceNotes("A", event_);
    EXPECT_EQ(attach(), nullptr);

    EXPECT_TRUE(state_.pendingNotes.get().empty());
    // The revision counts carry-overs made in memory. Here the event's text could be written
    // first, so the store joins the notes and no edit is recorded.
    EXPECT_EQ(state_.notesEditRevision(meeting_.id), 0);
    const auto stored = store_->meeting(meeting_.id);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(stored->meeting.calendarEventID, "evt-1");
    // Finding A at position 0 means that the event's text comes first; how the two are joined is
    // left open.
    EXPECT_EQ(stored->notes.userNotes.rfind("A", 0), 0U);
    EXPECT_NE(stored->notes.userNotes.find('B'), std::string::npos);
    EXPECT_EQ(store_->eventNotes("evt-1"), "");
}

TEST_F(EventNotesAttachmentTest, ALinkFailingWithNothingCarriedOverIsTheCallersError) {
    breakEventNotes();
    // No event text is pending, so there are no meeting notes to hang the failure on, and the
    // error reaches the caller instead.
    EXPECT_NE(attach(), nullptr);
    EXPECT_TRUE(state_.notesSaveErrors.get().empty());
}

TEST_F(EventNotesAttachmentTest, AMeetingThatCannotBeReadLeavesTheEventsTextWhereItWas) {
    breakEventNotes();
    // Reading the meeting now fails too. Its stored notes are needed for the merge, so the
    // carry-over stops before it moves anything and the text is not lost.
    store_->write(
        [](Database& database) { database.execute("ALTER TABLE speaker_turn RENAME TO gone_turns"); });
    state_.debounceNotes("A", event_);
    EXPECT_NE(attach(), nullptr);
    EXPECT_EQ(state_.pendingNotes.get().at(event_), "A");
    EXPECT_FALSE(state_.pendingNotes.get().contains(meetingTarget_));
}

TEST_F(EventNotesAttachmentTest, WithoutAStoreNothingHappens) {
    state_.store.set(nullptr);
    state_.debounceNotes("A", event_);
    // The completion still runs, without an error, as attach() itself checks.
    EXPECT_EQ(attach(), nullptr);
    EXPECT_EQ(state_.pendingNotes.get().at(event_), "A");
    EXPECT_TRUE(state_.notesSaveErrors.get().empty());
}

} // namespace
} // namespace tamsel::app::testing
