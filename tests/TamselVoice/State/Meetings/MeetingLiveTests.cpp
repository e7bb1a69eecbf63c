// The recorder's live updates in the UI state: states, capture texts, mic-only recordings, notes.
#include <gtest/gtest.h>

#include <atomic>

#include "Core/Cloud/CloudSwitches.h"
#include "tests/TamselVoice/State/Meetings/MeetingCoordinatorTestSupport.h"

namespace tamsel::app::testing {
namespace {

using Update = MeetingLiveUpdate;

// Feeds live updates to the coordinator and checks what they leave in the UI state and the
// defaults. Most tests call handled(), which settles after the update; some call handle() directly
// to see what has changed before any queued work runs, and one goes through the recorder's stream.
// Updates that carry a meeting's id are tried with a foreign id as well, which must change
// nothing.
class MeetingLiveTest : public MeetingCoordinatorTest {
protected:
    MeetingLiveTest() {
        // Set before makeCoordinator(), the hook just counts its calls in place of compressing
        // anything.
        compress_ = [this](const Store&) { ++passes_; };
        makeCoordinator();
    }

    void handled(const Update& update) {
        coordinator_->handle(update);
        settle();
    }

    // Atomic, so a pass counted on another thread does not race with the test reading it.
    std::atomic<int> passes_{0};
};

TEST_F(MeetingLiveTest, AReadyMeetingRecordedHereGetsNotesOnceAFailedOneNever) {
    const platform::UUID ready = startRecording();
    coordinator_->handle(Update::state(ready, Meeting::State::ready));
    // Checked before settle(): the same call that clears the active meeting must already have
    // started the notes.
    EXPECT_TRUE(coordinator_->enhancements().isRunning(ready));
    EXPECT_EQ(state_.activeMeeting.get(), std::nullopt);
    settle();
    EXPECT_FALSE(coordinator_->enhancements().isRunning(ready));
    // A ready again, after a retried transcription, starts none.
    coordinator_->handle(Update::state(ready, Meeting::State::ready));
    EXPECT_FALSE(coordinator_->enhancements().isRunning(ready));
    settle();

    const platform::UUID failed = startRecording();
    coordinator_->handle(Update::state(failed, Meeting::State::failed));
    EXPECT_FALSE(coordinator_->enhancements().isRunning(failed));
    // The count is not reset during the test, so three is the sum over everything above, the
    // constructor included.
    EXPECT_TRUE(settleUntil([&] { return passes_ == 3; }));
}

TEST_F(MeetingLiveTest, TheNotesSwitchTurnedOffStartsNoNotes) {
    // The switch is turned off after the coordinator was built, so a value read once at
    // construction would miss it.
    CloudSwitches::set(CloudSwitches::notesKey, false, defaults_);
    const platform::UUID id = startRecording();
    coordinator_->handle(Update::state(id, Meeting::State::ready));
    EXPECT_FALSE(coordinator_->enhancements().isRunning(id));
}

TEST_F(MeetingLiveTest, SystemAudioCapturedIsTrueAfterRecordingAndFalseAfterMicOnly) {
    const platform::UUID id = startRecording();
    handled(Update::state(id, Meeting::State::recording));
    EXPECT_EQ(defaults_.boolean("systemAudioCaptured"), true);
    EXPECT_EQ(state_.systemAudio.get(), true);
    handled(Update::micOnly());
    EXPECT_EQ(defaults_.boolean("systemAudioCaptured"), false);
    EXPECT_EQ(state_.systemAudio.get(), false);
    EXPECT_EQ(state_.meetingMicOnly.get(), AppState::MicOnly::attachable);

    // A new coordinator starts from what the last recording did.
    coordinator_.reset();
    // The state is emptied so that the false seen below can come just from the stored default,
    // which the new coordinator has to load.
    state_.systemAudio.set(std::nullopt);
    makeCoordinator();
    EXPECT_EQ(state_.systemAudio.get(), false);
}

TEST_F(MeetingLiveTest, UpdatesArriveThroughTheRecordersLiveStream) {
    const platform::UUID id = startRecording();
    // Both updates are published before anything settles, so the pair has to come through the
    // stream for the meeting to stop being active.
    recorder_->publish(Update::state(id, Meeting::State::processing));
    recorder_->publish(Update::captureEnded(id));
    ASSERT_TRUE(settleUntil([&] { return !state_.activeMeeting.get(); }));
}

TEST_F(MeetingLiveTest, ProcessingAndCaptureEndedOnlyConcernTheActiveMeeting) {
    const platform::UUID id = startRecording();
    state_.meetingError.set("Mic only");
    // A random id stands for some other meeting: its processing must leave the error text alone.
    handled(Update::state(platform::UUID::random(), Meeting::State::processing));
    EXPECT_EQ(state_.meetingError.get(), "Mic only");
    // Processing of the active meeting clears the error but keeps the meeting active; the end of
    // capture then removes it.
    handled(Update::state(id, Meeting::State::processing));
    EXPECT_EQ(state_.meetingError.get(), std::nullopt);
    EXPECT_EQ(state_.activeMeeting.get()->state, Meeting::State::processing);
    handled(Update::captureEnded(id));
    EXPECT_EQ(state_.activeMeeting.get(), std::nullopt);
}

TEST_F(MeetingLiveTest, CaptureTextsFollowWarningsAndCallAudio) {
    const platform::UUID id = startRecording();
    struct Step {
        Update update;
        std::optional<std::string> before;
        std::optional<std::string> after;
    };
    // Each step sets the text, applies the update and compares. A warning of nullopt clears
    // whatever text is there, even "Recording failed.", while regained call audio clears "Mic
    // only" and leaves "Call audio only" standing.
    const Step steps[] = {
        {Update::captureWarning(platform::UUID::random(), MeetingCaptureStatus::noAudio), std::nullopt,
         std::nullopt},
        {Update::captureWarning(id, MeetingCaptureStatus::callAudioOnly), std::nullopt, "Call audio only"},
        {Update::captureWarning(id, std::nullopt), "Recording failed.", std::nullopt},
        {Update::callAudioLost(true), std::nullopt, "Mic only"},
        {Update::callAudioLost(false), "Call audio only", "Call audio only"},
        {Update::callAudioLost(false), "Mic only", std::nullopt},
    };
    for (const Step& step : steps) {
        state_.meetingError.set(step.before);
        handled(step.update);
        EXPECT_EQ(state_.meetingError.get(), step.after) << step.before.value_or("none");
    }
}

TEST_F(MeetingLiveTest, ATranscriptionFailureShowsOnlyForTheMeetingTheUserLooksAt) {
    const platform::UUID id = startRecording();
    handled(Update::transcriptionFailed(platform::UUID::random(), "model missing"));
    EXPECT_EQ(state_.meetingError.get(), std::nullopt);
    handled(Update::transcriptionFailed(id, "model missing"));
    EXPECT_EQ(state_.meetingError.get(), "Audio saved. Transcript incomplete: model missing");
    // The failure text is a passing one: five seconds on the test clock are enough to remove it.
    advance(std::chrono::seconds(5));
    EXPECT_TRUE(settleUntil([&] { return !state_.meetingError.get(); }));
}

TEST_F(MeetingLiveTest, ComingBackFromTheSettingsAttachesSystemAudioOnce) {
    struct Return {
        bool attaches;
        bool permitted;
        std::optional<AppState::MicOnly> after;
    };
    // A successful attach clears the mic-only mark. A failed one leaves untilNextCall if system
    // audio is permitted and attachable if it is not.
    for (const Return item :
         {Return{true, true, std::nullopt}, Return{false, true, AppState::MicOnly::untilNextCall},
          Return{false, false, AppState::MicOnly::attachable}}) {
        // Drops the recording of the previous round so that startRecording() begins a new one.
        state_.applyActiveMeeting(std::nullopt);
        startRecording();
        handled(Update::micOnly());
        recorder_->attaches = item.attaches;
        systemAudioPermitted_ = item.permitted;
        const int attachesBefore = recorder_->attachCalls;
        coordinator_->armSettingsObserver();
        activation_->activate();
        settle();
        EXPECT_EQ(recorder_->attachCalls, attachesBefore + 1);
        EXPECT_EQ(state_.meetingMicOnly.get(), item.after);
        EXPECT_EQ(activation_->observerCount(), 0u);
        // The observer is gone after the first activation, so a second one must not attach again:
        // the count stays at attachesBefore + 1.
        activation_->activate();
        settle();
        EXPECT_EQ(recorder_->attachCalls, attachesBefore + 1);
    }
}

TEST_F(MeetingLiveTest, ASegmentDropsTheMeetingsCachedSpeechAndTheLevelIsKept) {
    const platform::UUID id = startRecording();
    // An empty entry is enough, because the check is on the key being present.
    state_.speechCache[id] = {};
    handled(Update::segment(wordSegment(id, Segment::Channel::you, 0, 900, "hello")));
    EXPECT_FALSE(state_.speechCache.contains(id));
    handled(Update::level(-23.5F));
    // -23.5 has an exact float representation, so plain equality holds.
    EXPECT_EQ(state_.meetingLevel, -23.5F);
}

} // namespace
} // namespace tamsel::app::testing
