#include <gtest/gtest.h>

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "Audio/Capture/CaptureStreamError.h"
#include "Audio/Capture/PermissionRequired.h"
#include "Audio/Microphone/Microphone.h"
#include "Core/Dictation/Controller/DictationController.h"
#include "Platform/Input/DictationCommand.h"
#include "Platform/Testing/FakeAudioDevices.h"
#include "Platform/Testing/FakeAudioPermissions.h"
#include "Platform/Testing/FakeLidState.h"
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

// The toggle pressed twice in quick succession on the process's microphone over a fake sound server, as a
// shortcut (X11, KDE) or as `tamsel dictation toggle` (sway, GNOME). A stop that comes while the microphone
// is still starting is a dictation too short to hold speech, even though a stream that never delivered
// cannot finish its last buffers; a microphone that reported no input, or audio lost at the stop, still
// says that the microphone stopped.
TEST(DictationCaptureTests, AToggleStoppedWhileTheMicrophoneStartsIsTooShortAndOnlyRealTroubleBlamesIt) {
    struct StartCase {
        const char* name;
        bool input;               // the server has a microphone
        std::size_t spokenFrames; // heard before the second press
        bool command;             // toggled by the command rather than the shortcut
        State end;
    };
    const State tooShort = State::Failed{"Too short to transcribe. Talk a moment longer."};
    const std::vector<StartCase> cases = {
        {"still starting", true, 0, false, tooShort},
        {"still starting, by the command", true, 0, true, tooShort},
        {"no input", false, 0, false, State::Failed{"Microphone stopped. Try dictating again."}},
        {"audio lost at the stop", true, 8000, false,
         State::Failed{"Microphone stopped. Words saved in Dictations."}},
    };
    for (const StartCase& item : cases) {
        SCOPED_TRACE(item.name);
        const std::shared_ptr<platform::FakeAudioDevices> devices = platform::FakeAudioDevices::make();
        if (item.input) {
            platform::AudioSource builtin;
            builtin.index = 1;
            builtin.name = "builtin";
            builtin.description = "Built-in Microphone";
            builtin.formFactor = "internal";
            builtin.sampleRate = 16000;
            builtin.channels = 1;
            devices->setSources({builtin});
            devices->setDefaultSource("builtin");
        }
        // The stream goes on reporting that it runs after a graceful stop: its last buffers never come.
        platform::FakeRecordStream::Script lingering;
        lingering.keepsRunning = true;
        devices->setStreamScript("builtin", lingering);
        Microphone microphone({platform::SystemClock::shared(), devices, platform::FakeLidState::make(),
                               std::make_shared<platform::FakeAudioPermissions>()});
        testing::ControllerRig rig;
        rig.liveMicrophone = DictationMicrophone::of(microphone);
        rig.start(true, !item.command);
        const auto toggle = [&] {
            if (item.command) {
                rig.controller->perform(platform::DictationCommand::toggle);
            } else {
                rig.toggle();
            }
        };
        toggle();
        ASSERT_EQ(rig.nextState(), State(State::Listening{-160, false}));
        ASSERT_EQ(rig.nextState(), State(State::Listening{-160, true}));
        if (item.input) {
            const std::shared_ptr<platform::FakeRecordStream> stream = devices->waitForStartedStream(0);
            ASSERT_TRUE(stream);
            if (item.spokenFrames > 0) {
                // In 20 ms buffers, as the server hands them over.
                const std::vector<float> buffer(320, 0.1f);
                for (std::size_t frames = 0; frames < item.spokenFrames; frames += buffer.size()) {
                    ASSERT_TRUE(stream->deliver(buffer));
                }
                // Listening shows the level once the chunk has reached the dictation.
                std::optional<State> heard;
                do {
                    heard = rig.nextState();
                } while (heard && heard->get<State::Listening>() &&
                         heard->get<State::Listening>()->level == -160);
                ASSERT_TRUE(heard && heard->get<State::Listening>());
            }
        } else {
            // The microphone has said that it has no input before the second press.
            AudioEventStream watcher = microphone.attach();
            // Read with a generous guard against a microphone that never says so; the watcher leaves after.
            const std::jthread guard([&watcher](std::stop_token done) {
                std::mutex mutex;
                std::unique_lock lock(mutex);
                std::condition_variable_any().wait_for(lock, done, 30s, [] { return false; });
                watcher.cancel();
            });
            EXPECT_EQ(watcher.next(), AudioEvent::interrupted("Microphone input unavailable"));
        }
        toggle();
        EXPECT_EQ(rig.nextState(), State(State::Transcribing{WorkStage::speech}));
        EXPECT_EQ(rig.nextState(), item.end);
        EXPECT_EQ(rig.speech->transcriptions(), item.spokenFrames > 0 ? 1 : 0);
    }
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
