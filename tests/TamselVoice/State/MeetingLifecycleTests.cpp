/*
 * Checks how the status of a meeting is derived and what is shown for it. The first test feeds
 * derive with a stored snapshot, a running operation and the active meeting, and compares the
 * resulting status; its cases depend on which input takes precedence. The second starts from a
 * finished status and checks its message, action and button title. The last covers equality, on
 * which the comparisons of the first test rest.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TamselVoice/State/MeetingLifecycle.h"

namespace tamsel::app {
namespace {

using StatusCase = MeetingLifecycle::Case;
using StatusSnapshot = MeetingLifecycleSnapshot;

// One id shared by the snapshots, the active meeting and the calls to derive, so they match unless
// a case passes another id on purpose.
const platform::UUID lifecycleMeetingID = platform::UUID::random();

// With the defaults only the state matters: no enhancement, no error and no earlier notes. An
// error is optional text, so an empty string is different from none at all.
StatusSnapshot lifecycleSnapshot(Meeting::State state,
                                 StatusSnapshot::EnhancementPhase phase = StatusSnapshot::None{},
                                 std::optional<std::string> error = std::nullopt,
                                 bool hasEnhancedNotes = false) {
    StatusSnapshot snapshot;
    snapshot.meetingID = lifecycleMeetingID;
    snapshot.state = state;
    snapshot.enhancement = std::move(phase);
    snapshot.transcriptionError = std::move(error);
    snapshot.hasEnhancedNotes = hasEnhancedNotes;
    return snapshot;
}

// Wraps a failure as the snapshot's phase, so that the table can name just the reason.
StatusSnapshot::Failed failedWith(MeetingNotes::EnhancementFailure failure) {
    return StatusSnapshot::Failed{std::move(failure)};
}

struct LifecycleCase {
    const char* name;
    StatusSnapshot snapshot;
    // Both optional inputs are empty in cases that are to be decided by the snapshot alone.
    std::optional<EnhancementOperation> operation;
    std::optional<ActiveMeeting> active;
    MeetingLifecycle expected;
};

// The id defaults to the shared one. Passing a random id makes it a different meeting, whose
// recording must not affect the status.
ActiveMeeting activeLifecycleMeeting(Meeting::State state, platform::UUID id = lifecycleMeetingID) {
    return ActiveMeeting{id, "Sync", platform::Date::fromSecondsSince1970(1'700'000'000), state};
}

TEST(MeetingLifecycleTest, TheFirstMatchingStepDecides) {
    using State = Meeting::State;
    // A recording of this same meeting comes first. Then the snapshot's state decides: a failed
    // capture hides any operation, and an unfinished one gives "finishing" or, with an error,
    // "incomplete". Only a ready meeting looks at the operation, and only without an operation at
    // the enhancement phase. So a ready meeting with current notes and a generating operation is
    // "writing", not "ready".
    const std::vector<LifecycleCase> cases{
        {"the active meeting recording wins over a ready snapshot",
         lifecycleSnapshot(State::ready, StatusSnapshot::Current{}), std::nullopt,
         activeLifecycleMeeting(State::recording), MeetingLifecycle::recording(false)},
        {"an active meeting already processing leaves it to the snapshot",
         lifecycleSnapshot(State::processing), std::nullopt, activeLifecycleMeeting(State::processing),
         MeetingLifecycle(StatusCase::finishingTranscript)},
        {"another meeting recording leaves it to the snapshot", lifecycleSnapshot(State::recording),
         std::nullopt, activeLifecycleMeeting(State::recording, platform::UUID::random()),
         MeetingLifecycle(StatusCase::finishingTranscript)},
        {"an empty transcription error still counts",
         lifecycleSnapshot(State::recording, StatusSnapshot::None{}, ""), std::nullopt, std::nullopt,
         MeetingLifecycle::transcriptIncomplete("")},
        {"a ready meeting's transcription error is not looked at",
         lifecycleSnapshot(State::ready, StatusSnapshot::None{}, "x"), std::nullopt, std::nullopt,
         MeetingLifecycle(StatusCase::generate)},
        {"an operation is ignored while processing", lifecycleSnapshot(State::processing),
         EnhancementOperation::saving, std::nullopt, MeetingLifecycle(StatusCase::finishingTranscript)},
        {"a failed capture", lifecycleSnapshot(State::failed), EnhancementOperation::preparing, std::nullopt,
         MeetingLifecycle(StatusCase::captureFailed)},
        {"generating without enhanced notes writes",
         lifecycleSnapshot(State::ready, StatusSnapshot::Current{}), EnhancementOperation::generating,
         std::nullopt, MeetingLifecycle(StatusCase::writing)},
        {"generating with enhanced notes updates",
         lifecycleSnapshot(State::ready, StatusSnapshot::None{}, std::nullopt, true),
         EnhancementOperation::generating, std::nullopt, MeetingLifecycle(StatusCase::updating)},
        {"preparing", lifecycleSnapshot(State::ready), EnhancementOperation::preparing, std::nullopt,
         MeetingLifecycle(StatusCase::preparing)},
        {"saving", lifecycleSnapshot(State::ready), EnhancementOperation::saving, std::nullopt,
         MeetingLifecycle(StatusCase::saving)},
        {"a failed preparation", lifecycleSnapshot(State::ready), EnhancementOperation::preparationFailed,
         std::nullopt, MeetingLifecycle(StatusCase::preparationFailed)},
        {"a failed save", lifecycleSnapshot(State::ready), EnhancementOperation::saveFailed, std::nullopt,
         MeetingLifecycle(StatusCase::saveFailed)},
        {"a service failure",
         lifecycleSnapshot(State::ready, failedWith(MeetingNotes::EnhancementFailure::Service{"x"})),
         std::nullopt, std::nullopt, MeetingLifecycle(StatusCase::generationFailed)},
        {"an outline-changed failure",
         lifecycleSnapshot(State::ready, failedWith(MeetingNotes::EnhancementFailure::OutlineChanged{})),
         std::nullopt, std::nullopt, MeetingLifecycle(StatusCase::outlineChanged)},
        {"stale notes", lifecycleSnapshot(State::ready, StatusSnapshot::Stale{}), std::nullopt, std::nullopt,
         MeetingLifecycle(StatusCase::outlineChanged)},
        {"too long", lifecycleSnapshot(State::ready, failedWith(MeetingNotes::EnhancementFailure::TooLong{})),
         std::nullopt, std::nullopt, MeetingLifecycle(StatusCase::tooLong)},
        {"pending with enhanced notes",
         lifecycleSnapshot(State::ready, StatusSnapshot::Pending{}, std::nullopt, true), std::nullopt,
         std::nullopt, MeetingLifecycle(StatusCase::updating)},
        {"pending without", lifecycleSnapshot(State::ready, StatusSnapshot::Pending{}), std::nullopt,
         std::nullopt, MeetingLifecycle(StatusCase::writing)},
        {"current notes", lifecycleSnapshot(State::ready, StatusSnapshot::Current{}), std::nullopt,
         std::nullopt, MeetingLifecycle(StatusCase::ready)},
    };
    // The last argument is false throughout the table. It shows only in the recording status,
    // which the check after the loop repeats with true.
    for (const LifecycleCase& item : cases) {
        EXPECT_EQ(
            MeetingLifecycle::derive(lifecycleMeetingID, item.snapshot, item.operation, item.active, false),
            item.expected)
            << item.name;
    }
    // The snapshot already says processing, but the active meeting still records and wins. The
    // flag is carried into the result.
    EXPECT_EQ(MeetingLifecycle::derive(lifecycleMeetingID, lifecycleSnapshot(State::processing), std::nullopt,
                                       activeLifecycleMeeting(State::recording), true),
              MeetingLifecycle::recording(true));
}

TEST(MeetingLifecycleTest, EachCaseHasItsMessageActionAndTitle) {
    using LifecycleAction = MeetingLifecycle::Action;
    // Action and title are separate optionals. In the table they are either both present or both
    // absent, so a title never stands without something to do.
    struct Shown {
        MeetingLifecycle lifecycle;
        std::string message;
        std::optional<LifecycleAction> action;
        std::optional<std::string_view> title;
    };
    // An empty error leaves the blank after "incomplete." in place, since the text is simply
    // appended. The title doesn't follow from the action alone: a failed preparation and a failed
    // generation both retry the notes, but read "Try again" and "Retry notes". A failed save has
    // its own action, which retries the saving and not the writing. A meeting that is too long
    // offers nothing, unlike the other failures of the notes.
    const std::vector<Shown> cases{
        {MeetingLifecycle::recording(true), "Notes are written when the call ends.", std::nullopt,
         std::nullopt},
        {MeetingLifecycle::recording(false), "You can generate notes after the call.", std::nullopt,
         std::nullopt},
        {MeetingLifecycle::transcriptIncomplete(""), "Audio saved. Transcript incomplete. ",
         LifecycleAction::retryTranscript, "Retry transcript"},
        {MeetingLifecycle::transcriptIncomplete("Disk full"), "Audio saved. Transcript incomplete. Disk full",
         LifecycleAction::retryTranscript, "Retry transcript"},
        {MeetingLifecycle(StatusCase::finishingTranscript), "Finishing transcript\u2026", std::nullopt,
         std::nullopt},
        {MeetingLifecycle(StatusCase::captureFailed), "Recording couldn't start.", std::nullopt,
         std::nullopt},
        {MeetingLifecycle(StatusCase::preparing), "Preparing notes\u2026", std::nullopt, std::nullopt},
        {MeetingLifecycle(StatusCase::writing), "Writing notes\u2026", std::nullopt, std::nullopt},
        {MeetingLifecycle(StatusCase::updating), "Updating notes\u2026", std::nullopt, std::nullopt},
        {MeetingLifecycle(StatusCase::saving), "Saving notes\u2026", std::nullopt, std::nullopt},
        {MeetingLifecycle(StatusCase::preparationFailed), "Couldn't prepare notes.",
         LifecycleAction::retryNotes, "Try again"},
        {MeetingLifecycle(StatusCase::saveFailed), "Couldn't save the updated notes.",
         LifecycleAction::retrySaving, "Retry saving"},
        {MeetingLifecycle(StatusCase::outlineChanged), "Your outline changed.", LifecycleAction::refresh,
         "Refresh notes"},
        {MeetingLifecycle(StatusCase::generationFailed), "Couldn't write notes.", LifecycleAction::retryNotes,
         "Retry notes"},
        {MeetingLifecycle(StatusCase::tooLong),
         "This meeting is too long to enhance. Your notes and transcript are saved.", std::nullopt,
         std::nullopt},
        {MeetingLifecycle(StatusCase::ready), "Notes ready", LifecycleAction::viewNotes, "View notes"},
        {MeetingLifecycle(StatusCase::generate), "Ready to write notes.", LifecycleAction::generate,
         "Generate notes"},
    };
    for (const Shown& item : cases) {
        EXPECT_EQ(item.lifecycle.message(), item.message);
        // The message serves as the label, as the cases have no names of their own.
        EXPECT_EQ(item.lifecycle.action(), item.action) << item.message;
        EXPECT_EQ(item.lifecycle.actionTitle(), item.title) << item.message;
    }
}

TEST(MeetingLifecycleTest, PayloadsTakePartInEquality) {
    // Without the payload in the comparison, the table above would accept recording(true) where it
    // expects recording(false), and an incomplete transcript with the wrong error text.
    EXPECT_NE(MeetingLifecycle::recording(true), MeetingLifecycle::recording(false));
    EXPECT_NE(MeetingLifecycle::transcriptIncomplete("a"), MeetingLifecycle::transcriptIncomplete("b"));
    // Two values built separately from the same text are equal, so it is the content that is
    // compared.
    EXPECT_EQ(MeetingLifecycle::transcriptIncomplete("a"), MeetingLifecycle::transcriptIncomplete("a"));
    // Neither of these has a payload, so here the case alone makes the difference.
    EXPECT_NE(MeetingLifecycle(StatusCase::writing), MeetingLifecycle(StatusCase::updating));
}

} // namespace
} // namespace tamsel::app
