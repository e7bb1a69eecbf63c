#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "TamselVoice/State/Meetings/MeetingLifecycle.h"

namespace tamsel::app {
namespace {

using Lifecycle = MeetingLifecycle::Case;
using Snapshot = MeetingLifecycleSnapshot;

const platform::UUID lifecycleMeetingID = platform::UUID::random();

Snapshot lifecycleSnapshot(Meeting::State state, Snapshot::EnhancementPhase phase = Snapshot::None{},
                           std::optional<std::string> error = std::nullopt, bool hasEnhancedNotes = false) {
    Snapshot snapshot;
    snapshot.meetingID = lifecycleMeetingID;
    snapshot.state = state;
    snapshot.enhancement = std::move(phase);
    snapshot.transcriptionError = std::move(error);
    snapshot.hasEnhancedNotes = hasEnhancedNotes;
    return snapshot;
}

Snapshot::Failed failedWith(MeetingNotes::EnhancementFailure failure) {
    return Snapshot::Failed{std::move(failure)};
}

struct LifecycleCase {
    const char* name;
    Snapshot snapshot;
    std::optional<EnhancementOperation> operation;
    std::optional<ActiveMeeting> active;
    MeetingLifecycle expected;
};

ActiveMeeting activeLifecycleMeeting(Meeting::State state, platform::UUID id = lifecycleMeetingID) {
    return ActiveMeeting{id, "Sync", platform::Date::fromSecondsSince1970(1'700'000'000), state};
}

TEST(MeetingLifecycleTest, TheFirstMatchingStepDecides) {
    using State = Meeting::State;
    const std::vector<LifecycleCase> cases{
        {"the active meeting recording wins over a ready snapshot",
         lifecycleSnapshot(State::ready, Snapshot::Current{}), std::nullopt,
         activeLifecycleMeeting(State::recording), MeetingLifecycle::recording(false)},
        {"an active meeting already processing leaves it to the snapshot",
         lifecycleSnapshot(State::processing), std::nullopt, activeLifecycleMeeting(State::processing),
         MeetingLifecycle(Lifecycle::finishingTranscript)},
        {"another meeting recording leaves it to the snapshot", lifecycleSnapshot(State::recording),
         std::nullopt, activeLifecycleMeeting(State::recording, platform::UUID::random()),
         MeetingLifecycle(Lifecycle::finishingTranscript)},
        {"an empty transcription error still counts",
         lifecycleSnapshot(State::recording, Snapshot::None{}, ""), std::nullopt, std::nullopt,
         MeetingLifecycle::transcriptIncomplete("")},
        {"a ready meeting's transcription error is not looked at",
         lifecycleSnapshot(State::ready, Snapshot::None{}, "x"), std::nullopt, std::nullopt,
         MeetingLifecycle(Lifecycle::generate)},
        {"an operation is ignored while processing", lifecycleSnapshot(State::processing),
         EnhancementOperation::saving, std::nullopt, MeetingLifecycle(Lifecycle::finishingTranscript)},
        {"a failed capture", lifecycleSnapshot(State::failed), EnhancementOperation::preparing, std::nullopt,
         MeetingLifecycle(Lifecycle::captureFailed)},
        {"generating without enhanced notes writes", lifecycleSnapshot(State::ready, Snapshot::Current{}),
         EnhancementOperation::generating, std::nullopt, MeetingLifecycle(Lifecycle::writing)},
        {"generating with enhanced notes updates",
         lifecycleSnapshot(State::ready, Snapshot::None{}, std::nullopt, true),
         EnhancementOperation::generating, std::nullopt, MeetingLifecycle(Lifecycle::updating)},
        {"preparing", lifecycleSnapshot(State::ready), EnhancementOperation::preparing, std::nullopt,
         MeetingLifecycle(Lifecycle::preparing)},
        {"saving", lifecycleSnapshot(State::ready), EnhancementOperation::saving, std::nullopt,
         MeetingLifecycle(Lifecycle::saving)},
        {"a failed preparation", lifecycleSnapshot(State::ready), EnhancementOperation::preparationFailed,
         std::nullopt, MeetingLifecycle(Lifecycle::preparationFailed)},
        {"a failed save", lifecycleSnapshot(State::ready), EnhancementOperation::saveFailed, std::nullopt,
         MeetingLifecycle(Lifecycle::saveFailed)},
        {"a service failure",
         lifecycleSnapshot(State::ready, failedWith(MeetingNotes::EnhancementFailure::Service{"x"})),
         std::nullopt, std::nullopt, MeetingLifecycle(Lifecycle::generationFailed)},
        {"an outline-changed failure",
         lifecycleSnapshot(State::ready, failedWith(MeetingNotes::EnhancementFailure::OutlineChanged{})),
         std::nullopt, std::nullopt, MeetingLifecycle(Lifecycle::outlineChanged)},
        {"stale notes", lifecycleSnapshot(State::ready, Snapshot::Stale{}), std::nullopt, std::nullopt,
         MeetingLifecycle(Lifecycle::outlineChanged)},
        {"too long", lifecycleSnapshot(State::ready, failedWith(MeetingNotes::EnhancementFailure::TooLong{})),
         std::nullopt, std::nullopt, MeetingLifecycle(Lifecycle::tooLong)},
        {"pending with enhanced notes",
         lifecycleSnapshot(State::ready, Snapshot::Pending{}, std::nullopt, true), std::nullopt, std::nullopt,
         MeetingLifecycle(Lifecycle::updating)},
        {"pending without", lifecycleSnapshot(State::ready, Snapshot::Pending{}), std::nullopt, std::nullopt,
         MeetingLifecycle(Lifecycle::writing)},
        {"current notes", lifecycleSnapshot(State::ready, Snapshot::Current{}), std::nullopt, std::nullopt,
         MeetingLifecycle(Lifecycle::ready)},
    };
    for (const LifecycleCase& item : cases) {
        EXPECT_EQ(
            MeetingLifecycle::derive(lifecycleMeetingID, item.snapshot, item.operation, item.active, false),
            item.expected)
            << item.name;
    }
    EXPECT_EQ(MeetingLifecycle::derive(lifecycleMeetingID, lifecycleSnapshot(State::processing), std::nullopt,
                                       activeLifecycleMeeting(State::recording), true),
              MeetingLifecycle::recording(true));
}

TEST(MeetingLifecycleTest, EachCaseHasItsMessageActionAndTitle) {
    using Action = MeetingLifecycle::Action;
    struct Shown {
        MeetingLifecycle lifecycle;
        std::string message;
        std::optional<Action> action;
        std::optional<std::string_view> title;
    };
    const std::vector<Shown> cases{
        {MeetingLifecycle::recording(true), "Notes are written when the call ends.", std::nullopt,
         std::nullopt},
        {MeetingLifecycle::recording(false), "You can generate notes after the call.", std::nullopt,
         std::nullopt},
        {MeetingLifecycle::transcriptIncomplete(""), "Audio saved. Transcript incomplete. ",
         Action::retryTranscript, "Retry transcript"},
        {MeetingLifecycle::transcriptIncomplete("Disk full"), "Audio saved. Transcript incomplete. Disk full",
         Action::retryTranscript, "Retry transcript"},
        {MeetingLifecycle(Lifecycle::finishingTranscript), "Finishing transcript\u2026", std::nullopt,
         std::nullopt},
        {MeetingLifecycle(Lifecycle::captureFailed), "Recording couldn't start.", std::nullopt, std::nullopt},
        {MeetingLifecycle(Lifecycle::preparing), "Preparing notes\u2026", std::nullopt, std::nullopt},
        {MeetingLifecycle(Lifecycle::writing), "Writing notes\u2026", std::nullopt, std::nullopt},
        {MeetingLifecycle(Lifecycle::updating), "Updating notes\u2026", std::nullopt, std::nullopt},
        {MeetingLifecycle(Lifecycle::saving), "Saving notes\u2026", std::nullopt, std::nullopt},
        {MeetingLifecycle(Lifecycle::preparationFailed), "Couldn't prepare notes.", Action::retryNotes,
         "Try again"},
        {MeetingLifecycle(Lifecycle::saveFailed), "Couldn't save the updated notes.", Action::retrySaving,
         "Retry saving"},
        {MeetingLifecycle(Lifecycle::outlineChanged), "Your outline changed.", Action::refresh,
         "Refresh notes"},
        {MeetingLifecycle(Lifecycle::generationFailed), "Couldn't write notes.", Action::retryNotes,
         "Retry notes"},
        {MeetingLifecycle(Lifecycle::tooLong),
         "This meeting is too long to enhance. Your notes and transcript are saved.", std::nullopt,
         std::nullopt},
        {MeetingLifecycle(Lifecycle::ready), "Notes ready", Action::viewNotes, "View notes"},
        {MeetingLifecycle(Lifecycle::generate), "Ready to write notes.", Action::generate, "Generate notes"},
    };
    for (const Shown& item : cases) {
        EXPECT_EQ(item.lifecycle.message(), item.message);
        EXPECT_EQ(item.lifecycle.action(), item.action) << item.message;
        EXPECT_EQ(item.lifecycle.actionTitle(), item.title) << item.message;
    }
}

TEST(MeetingLifecycleTest, PayloadsTakePartInEquality) {
    EXPECT_NE(MeetingLifecycle::recording(true), MeetingLifecycle::recording(false));
    EXPECT_NE(MeetingLifecycle::transcriptIncomplete("a"), MeetingLifecycle::transcriptIncomplete("b"));
    EXPECT_EQ(MeetingLifecycle::transcriptIncomplete("a"), MeetingLifecycle::transcriptIncomplete("a"));
    EXPECT_NE(MeetingLifecycle(Lifecycle::writing), MeetingLifecycle(Lifecycle::updating));
}

} // namespace
} // namespace tamsel::app
