/*
 * Follows enhanced notes through their phases and checks what a reader sees in each one. Every
 * phase is tied to the notes revision it was made from, and comparing that number with the current
 * revision decides between current and stale. The lifecycle snapshot is derived from a meeting and
 * its notes together, so the tests build both and compare the resulting phase. Failure reasons
 * arrive as plain strings and are sorted into typed failures.
 */
#include "Core/Model/MeetingLifecycleSnapshot.h"
#include "Core/Model/MeetingNotes.h"

#include <gtest/gtest.h>

namespace tamsel {
namespace {

using Enhancement = MeetingNotes::Enhancement;
using Failure = MeetingNotes::EnhancementFailure;
using Snapshot = MeetingLifecycleSnapshot;

// Builds notes with a fixed text, so that a test varies just the revision, the enhancement and the
// earlier enhanced text.
MeetingNotes notesAt(std::int64_t revision, Enhancement enhancement,
                     std::optional<std::string> previous = std::nullopt) {
    return MeetingNotes{platform::UUID(), "notes", revision, std::move(enhancement), std::move(previous)};
}

TEST(MeetingNotesTests, EnhancedNotesAreCurrentOnlyForTheRevisionTheyWereWrittenFrom) {
    Enhancement done = Enhancement::Done{"# Summary", platform::Date::fromMillisecondsSince1970(1000), 3};
    Meeting meeting;

    MeetingNotes current = notesAt(3, done);
    EXPECT_EQ(current.currentMarkdown(), "# Summary");
    EXPECT_EQ(Snapshot::of(meeting, current).enhancement, Snapshot::EnhancementPhase(Snapshot::Current{}));

    // The enhancement was written from revision 3 and the notes are now at 4. The text no longer
    // counts as current but stays readable, which is why the snapshot is stale and still reports
    // enhanced notes.
    MeetingNotes stale = notesAt(4, done);
    EXPECT_EQ(stale.currentMarkdown(), std::nullopt);
    EXPECT_EQ(stale.readableMarkdown(), "# Summary");
    Snapshot staleSnapshot = Snapshot::of(meeting, stale);
    EXPECT_EQ(staleSnapshot.enhancement, Snapshot::EnhancementPhase(Snapshot::Stale{}));
    EXPECT_TRUE(staleSnapshot.hasEnhancedNotes);
}

TEST(MeetingNotesTests, APendingEnhancementShowsTheEarlierNotesWhenThereAreAny) {
    Enhancement pending = Enhancement::Pending{platform::Date::fromMillisecondsSince1970(0), 2};
    Meeting meeting;
    meeting.state = Meeting::State::ready;
    meeting.transcriptionError = "boom";

    MeetingNotes withPrevious = notesAt(2, pending, "old notes");
    EXPECT_EQ(withPrevious.readableMarkdown(), "old notes");
    Snapshot snapshot = Snapshot::of(meeting, withPrevious);
    // The state and the transcription error come from the meeting, the phase from the notes. The
    // final true is due to the earlier text, since the pending enhancement has none of its own;
    // without that text the flag is false.
    EXPECT_EQ(snapshot, (Snapshot{meeting.id, Meeting::State::ready, "boom", Snapshot::Pending{}, true}));

    MeetingNotes withoutPrevious = notesAt(2, pending);
    EXPECT_EQ(withoutPrevious.readableMarkdown(), std::nullopt);
    EXPECT_FALSE(Snapshot::of(meeting, withoutPrevious).hasEnhancedNotes);
    EXPECT_EQ(Snapshot::of(meeting, notesAt(0, Enhancement())).enhancement,
              Snapshot::EnhancementPhase(Snapshot::None{}));
}

TEST(MeetingNotesTests, FailureReasonsClassifyExactly) {
    // Two failures are known both by a short code and by full sentences. Matching is exact,
    // including case: "Too-long" is not the code "too-long", so it falls through to a service
    // failure that keeps the reason word for word.
    const std::vector<std::pair<std::string, Failure>> cases{
        {"too-long", Failure::TooLong{}},
        {"This meeting is too long to enhance. Your notes and transcript are saved.", Failure::TooLong{}},
        {"outline-changed", Failure::OutlineChanged{}},
        {"Notes changed. Refresh to update.", Failure::OutlineChanged{}},
        {"Refresh to update", Failure::OutlineChanged{}},
        {"Too-long", Failure::Service{"Too-long"}},
        {"Interrupted. Retry to generate notes.", Failure::Service{"Interrupted. Retry to generate notes."}},
    };
    for (const auto& [reason, expected] : cases) {
        EXPECT_EQ(Failure::fromReason(reason), expected) << reason;
        EXPECT_EQ(Enhancement(Enhancement::Failed{reason}).failure(), expected) << reason;
        EXPECT_EQ(Snapshot::of(Meeting(), notesAt(1, Enhancement::Failed{reason})).enhancement,
                  Snapshot::EnhancementPhase(Snapshot::Failed{expected}));
    }
    EXPECT_EQ(Enhancement(Enhancement::Done{"x", platform::Date(), 1}).failure(), std::nullopt);
}

} // namespace
} // namespace tamsel
