/*
 * Follows generated notes through the store: a request is marked pending for one revision of the
 * user's notes and then completed or failed for that same revision. The revision ties a result to
 * the text it was made from, so a result that arrives after an edit can be recognised and refused.
 * The tests call these steps in and out of order and read the notes back after each.
 */
#include <gtest/gtest.h>

#include "Core/Store/Store.h"
#include "tests/Core/Store/StoreTestSupport.h"

namespace tamsel {
namespace {

using testing::indexTexts;
using Outcome = EnhancementWriteOutcome;
using Failure = MeetingNotes::EnhancementFailure;

class StoreEnhancementTests : public testing::StoreTest {
protected:
    // Dereferences the lookup directly, so the id must belong to a stored meeting.
    MeetingNotes notes(const platform::UUID& id) { return store_.meeting(id)->notes; }
};

TEST_F(StoreEnhancementTests, AnEnhancementFromTheTranscriptAloneIsStoredOnce) {
    Meeting meeting = insertedMeeting();
    // No notes were saved yet, which counts as revision 0. Marking it pending creates the notes
    // record with empty user text.
    ASSERT_TRUE(store_.markEnhancementPending(meeting.id, 0));
    MeetingNotes pending = notes(meeting.id);
    EXPECT_EQ(pending.userNotes, "");
    EXPECT_EQ(pending.revision, 0);
    ASSERT_NE(pending.enhancement.pending(), nullptr);
    EXPECT_EQ(pending.enhancement.pending()->notesRevision, 0);

    EXPECT_EQ(store_.completeEnhancement("# Notes", std::nullopt, meeting.id, 0), Outcome::saved);
    // The first completion ended the pending state, so the same call again finds nothing to
    // complete and must not overwrite the text.
    EXPECT_EQ(store_.completeEnhancement("# Again", std::nullopt, meeting.id, 0), Outcome::stale);
    EXPECT_EQ(notes(meeting.id).currentMarkdown(), "# Notes");
    // The index must hold the stored text exactly once, without a trace of the refused second one.
    store_.read([&](Database& database) {
        EXPECT_EQ(indexTexts(database, "enhanced", meeting.id), std::vector<std::string>{"# Notes"});
    });
}

TEST_F(StoreEnhancementTests, AResultForOlderNotesOrAGoneMeetingIsNotStored) {
    Meeting meeting = insertedMeeting();
    // Each save raises the revision even when the text is unchanged, so three equal saves lead to
    // revision 3.
    for (int save = 0; save < 3; ++save) {
        store_.saveUserNotes("draft", meeting.id);
    }
    ASSERT_TRUE(store_.markEnhancementPending(meeting.id, 3));
    // The edit lifts the notes to revision 4 while the request for 3 is still running. From here
    // on 3 can neither be requested again nor completed.
    EXPECT_EQ(store_.saveUserNotes("edited", meeting.id), 4);
    EXPECT_FALSE(store_.markEnhancementPending(meeting.id, 3));
    EXPECT_EQ(store_.completeEnhancement("# Old", std::nullopt, meeting.id, 3), Outcome::stale);
    MeetingNotes stored = notes(meeting.id);
    // Refusing the result leaves the request pending; it does not fail it.
    ASSERT_NE(stored.enhancement.pending(), nullptr);
    EXPECT_EQ(stored.readableMarkdown(), std::nullopt);

    // A failure still applies to the requested revision; after it, completion is stale.
    store_.failEnhancement(Failure(Failure::TooLong{}), meeting.id, 3);
    EXPECT_EQ(notes(meeting.id).enhancement.failure(), Failure(Failure::TooLong{}));
    EXPECT_EQ(store_.completeEnhancement("# Late", std::nullopt, meeting.id, 3), Outcome::stale);

    const platform::UUID gone = platform::UUID::random();
    EXPECT_FALSE(store_.markEnhancementPending(gone, 0));
    // A meeting that does not exist gives its own outcome, distinct from a result that came too
    // late. The failure after it is ignored, and the only notes record is still that of the first
    // meeting.
    EXPECT_EQ(store_.completeEnhancement("# Gone", std::nullopt, gone, 0), Outcome::missing);
    store_.failEnhancement("nothing", gone, 0);
    EXPECT_EQ(count("meeting_notes"), 1);
}

TEST_F(StoreEnhancementTests, OnlyAPlaceholderTitleWithoutCalendarEventTakesTheSuggestion) {
    struct Case {
        std::string title;
        bool attached;
        std::optional<std::string> suggestion;
        std::string expected;
    };
    // The suggestion is trimmed before use, and one that is empty or blank after that leaves the
    // title alone. An attached calendar event protects even the placeholder, and a title other
    // than the placeholder is kept as well.
    const std::vector<Case> cases{
        {"Untitled call", false, "  Weekly sync \n", "Weekly sync"},
        {"Untitled call", true, "Weekly sync", "Untitled call"},
        {"Standup", false, "Weekly sync", "Standup"},
        {"Untitled call", false, std::nullopt, "Untitled call"},
        {"Untitled call", false, "", "Untitled call"},
        {"Untitled call", false, " \n\t", "Untitled call"},
    };
    for (const Case& c : cases) {
        Meeting meeting = insertedMeeting(c.title);
        if (c.attached) {
            // The event id is built from the meeting's id so that each case gets a different one.
            store_.attachMeeting(meeting.id, "event-" + meeting.id.uuidString(), {});
        }
        ASSERT_TRUE(store_.markEnhancementPending(meeting.id, 0));
        // The notes are saved in every case; only the title depends on the suggestion.
        EXPECT_EQ(store_.completeEnhancement("# Notes", c.suggestion, meeting.id, 0), Outcome::saved);
        EXPECT_EQ(store_.meetingRecord(meeting.id)->title, c.expected) << c.title << " / " << c.attached;
    }
}

TEST_F(StoreEnhancementTests, FailuresStoreTheirShortCodesOrTheServiceMessage) {
    // The two typed failures are stored as fixed codes, while a service failure is stored as its
    // own message.
    const std::vector<std::pair<Failure, std::string>> cases{
        {Failure(Failure::TooLong{}), "too-long"},
        {Failure(Failure::OutlineChanged{}), "outline-changed"},
        {Failure(Failure::Service{"Service unavailable"}), "Service unavailable"},
    };
    for (const auto& [failure, text] : cases) {
        Meeting meeting = insertedMeeting();
        ASSERT_TRUE(store_.markEnhancementPending(meeting.id, 0));
        store_.failEnhancement(failure, meeting.id, 1); // not the pending revision: ignored
        EXPECT_NE(notes(meeting.id).enhancement.pending(), nullptr);
        store_.failEnhancement(failure, meeting.id, 0);
        // Compares with a failure built from the plain text, so code and typed value must mean the
        // same.
        EXPECT_EQ(notes(meeting.id).enhancement,
                  MeetingNotes::Enhancement(MeetingNotes::Enhancement::Failed{text}));
    }
}

TEST_F(StoreEnhancementTests, ARenewedRequestKeepsTheEarlierNotesAndLaunchFailsPendingOnes) {
    Meeting done = insertedMeeting();
    ASSERT_TRUE(store_.markEnhancementPending(done.id, 0));
    ASSERT_EQ(store_.completeEnhancement("# First", std::nullopt, done.id, 0), Outcome::saved);
    // A second meeting whose notes are complete, to show later that failing interrupted requests
    // leaves such notes untouched.
    Meeting finished = insertedMeeting();
    ASSERT_TRUE(store_.markEnhancementPending(finished.id, 0));
    ASSERT_EQ(store_.completeEnhancement("# Kept", std::nullopt, finished.id, 0), Outcome::saved);
    const MeetingNotes finishedNotes = notes(finished.id);

    // A new request for the same revision is allowed once the earlier one is complete. The
    // finished text moves to previousMarkdown, so it stays available while the new run is pending.
    ASSERT_TRUE(store_.markEnhancementPending(done.id, 0));
    MeetingNotes renewed = notes(done.id);
    EXPECT_NE(renewed.enhancement.pending(), nullptr);
    EXPECT_EQ(renewed.previousMarkdown, "# First");

    // Fails whatever is still pending, with a message that invites a retry. The earlier text has
    // to outlive this step too.
    store_.failInterruptedEnhancements();
    MeetingNotes interrupted = notes(done.id);
    EXPECT_EQ(interrupted.enhancement, MeetingNotes::Enhancement(MeetingNotes::Enhancement::Failed{
                                           "Interrupted. Retry to generate notes."}));
    EXPECT_EQ(interrupted.previousMarkdown, "# First");
    EXPECT_EQ(notes(finished.id), finishedNotes);
}

} // namespace
} // namespace tamsel
