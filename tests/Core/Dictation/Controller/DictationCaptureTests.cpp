#include <gtest/gtest.h>

#include <algorithm>

#include "Audio/Capture/CaptureStreamError.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"

namespace tamsel {
namespace {

using namespace std::chrono_literals;
using State = DictationState;

constexpr std::uint64_t captureRunStart = 5'000'000'000;
constexpr std::uint64_t nanosecondsPerFrame = 62'500; // at 16 kHz

// A chunk of a meeting's capture run: `count` samples from run frame `offset`.
AudioEvent meetingChunk(std::int64_t offset, std::size_t count) {
    AudioChunk chunk;
    chunk.samples.assign(count, 0.1f);
    chunk.captureRun = AudioChunk::CaptureRun{7, captureRunStart, offset};
    chunk.hostTime = captureRunStart + static_cast<std::uint64_t>(offset) * nanosecondsPerFrame;
    return AudioEvent::chunk(std::move(chunk));
}

bool loggedCaptureLine(const testing::ControllerRig& rig, const std::string& line) {
    const std::vector<std::string> messages = rig.log.messages();
    return std::find(messages.begin(), messages.end(), line) != messages.end();
}

// A hold on a running meeting's stream with a first chunk of 320 samples, released at run frame
// `releaseFrame`.
void holdOnMeeting(testing::ControllerRig& rig, std::int64_t releaseFrame) {
    rig.microphone->startMeeting();
    rig.start();
    rig.holdDown();
    ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
    rig.microphone->deliver(meetingChunk(0, 320));
    ASSERT_TRUE(rig.nextState()->get<State::Listening>());
    rig.hostNow = captureRunStart + static_cast<std::uint64_t>(releaseFrame) * nanosecondsPerFrame;
    rig.clock->advance(1s);
    rig.holdUp();
}

TEST(DictationCaptureTests, AJoinedStreamIsCutInTheChunkThatHoldsTheRelease) {
    testing::ControllerRig rig;
    holdOnMeeting(rig, 480);
    // The release is being waited for (its watchdog sleeps) before the chunk that holds it arrives.
    ASSERT_TRUE(rig.clock->waitForSleepers(1));
    rig.microphone->deliver(meetingChunk(320, 320));
    rig.microphone->deliver(meetingChunk(640, 320));
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Pasted{12, std::nullopt}));
    EXPECT_EQ(rig.speech->lastSampleCount(), 480u);
    rig.waitForRows(1);
    EXPECT_FALSE(rig.rows()[0].interrupted);
    EXPECT_EQ(rig.microphone->attaches(), 1);
    EXPECT_EQ(rig.microphone->stops(), 0);
    EXPECT_TRUE(rig.microphone->meetingRunning());
    EXPECT_TRUE(loggedCaptureLine(rig, "dictation reading the meeting's microphone stream"));
}

TEST(DictationCaptureTests, AReleaseTheLastChunkCoversTakesBackTheSamplesAfterIt) {
    testing::ControllerRig rig;
    holdOnMeeting(rig, 160);
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Pasted{12, std::nullopt}));
    EXPECT_EQ(rig.speech->lastSampleCount(), 160u);
}

TEST(DictationCaptureTests, AReleaseNoChunkCoversWithinASecondEndsTheDictationAsInterrupted) {
    testing::ControllerRig rig;
    holdOnMeeting(rig, 1000);
    rig.passTime(1s);
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Failed{"Microphone stopped. Words saved in Dictations."}));
    EXPECT_EQ(rig.speech->lastSampleCount(), 320u);
    rig.waitForRows(1);
    EXPECT_TRUE(rig.rows()[0].interrupted);
    EXPECT_EQ(rig.rows()[0].cleanText, std::nullopt);
}

TEST(DictationCaptureTests, ARouteChangeMarksTheDictationOnlyAfterTheFirstSamples) {
    for (const bool afterSamples : {false, true}) {
        testing::ControllerRig rig;
        rig.start();
        rig.holdDown();
        ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
        if (!afterSamples) {
            rig.microphone->deliver(AudioEvent::routeChanged("USB Headset"));
        }
        rig.speak(16000);
        if (afterSamples) {
            rig.microphone->deliver(AudioEvent::routeChanged("USB Headset"));
        }
        rig.clock->advance(1s);
        rig.holdUp();
        EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
        const State outcome = afterSamples
                                  ? State(State::Failed{"Microphone stopped. Words saved in Dictations."})
                                  : State(State::Pasted{12, std::nullopt});
        EXPECT_EQ(rig.nextState(), outcome);
        rig.waitForRows(1);
        EXPECT_EQ(rig.rows()[0].interrupted, afterSamples);
    }
}

TEST(DictationCaptureTests, AStreamErrorWhileHoldingSavesTheWordsAsInterrupted) {
    testing::ControllerRig rig;
    rig.start();
    rig.holdDown();
    ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
    rig.speak(16000);
    rig.microphone->fail(std::make_exception_ptr(CaptureStreamError::bufferOverflow()));
    EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
    EXPECT_EQ(rig.nextState(), State(State::Failed{"Microphone stopped. Words saved in Dictations."}));
    rig.waitForRows(1);
    const Dictation row = rig.rows()[0];
    EXPECT_TRUE(row.interrupted);
    EXPECT_EQ(row.rawText, "Hello world.");
    EXPECT_EQ(row.durationMs, 1000);
    EXPECT_EQ(row.cleanup, CleanupOutcome::notAttempted);
    EXPECT_EQ(row.pasteMs, std::nullopt);
    EXPECT_TRUE(rig.keyboard->typed().empty());
    const std::vector<std::string> messages = rig.log.messages();
    EXPECT_TRUE(std::any_of(messages.begin(), messages.end(),
                            [](const std::string& line) { return line.starts_with("capture failed: "); }));
    // The release that follows belongs to a finished dictation.
    rig.holdUp();
    rig.passTime(3s);
    EXPECT_EQ(rig.nextState(), State(State::Idle{}));
}

TEST(DictationCaptureTests, AMicrophoneThatCannotOpenIsShown) {
    struct MicrophoneCase {
        std::exception_ptr error;
        std::string message;
    };
    const std::vector<MicrophoneCase> cases{
        {std::make_exception_ptr(PermissionRequired(Permission::microphone)), "Allow Microphone in Settings"},
        {std::make_exception_ptr(MicrophoneStartError::unavailableInput()), "Microphone unavailable"},
    };
    for (const MicrophoneCase& item : cases) {
        testing::ControllerRig rig;
        rig.microphone->refuseStart(item.error);
        rig.start();
        rig.holdDown();
        EXPECT_EQ(rig.nextState(), State(State::Failed{item.message}));
        rig.passTime(3s);
        EXPECT_EQ(rig.nextState(), State(State::Idle{}));
    }
}

} // namespace
} // namespace tamsel
