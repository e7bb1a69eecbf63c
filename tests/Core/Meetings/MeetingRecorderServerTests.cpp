// A meeting recorded from a real PulseAudio server that the test starts: a sine source as the default
// microphone and a null sink as the default output, with a file played into the sink that starts with
// a second of silence and pauses while the sink is suspended. The recorder
// uses the real microphone and system capture, and the real transcriber over a level detector and a
// scripted recognizer.
#include "Audio/Files/WavWriter.h"
#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Core/Transcription/Meeting/TranscriberTestSupport.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PulseAudioServer.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"

#include <chrono>
#include <cmath>

#include <gtest/gtest.h>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Channel = Segment::Channel;

// A 48 kHz call: a second of silence, then tone bursts of a second with a second between them.
void callFile(const std::filesystem::path& file, int seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds) * 16000, 0.0f);
    for (std::size_t index = 16000; index < samples.size(); ++index) {
        if ((index / 16000) % 2 == 1) {
            samples[index] =
                0.5f * std::sin(2.0f * 3.14159265f * 300.0f * static_cast<float>(index) / 16000.0f);
        }
    }
    WavWriter writer(file);
    writer.append(samples);
    writer.finish();
}

// Speech wherever a frame is loud.
float loudness(const std::vector<float>& frame) {
    double sum = 0;
    for (const float sample : frame) {
        sum += static_cast<double>(sample) * sample;
    }
    return std::sqrt(sum / static_cast<double>(frame.size())) > 0.05 ? 1.0f : 0.0f;
}

std::int64_t savedFrames(const std::filesystem::path& file) {
    std::error_code error;
    const auto size = std::filesystem::file_size(file, error);
    return error || size < 44 ? 0 : static_cast<std::int64_t>((size - 44) / 2);
}

TEST(MeetingRecorderServerTest, AMeetingFromTheServersMicrophoneAndOutputIsTranscribedOnBothChannels) {
    std::string whyNot;
    const auto server = PulseAudioServer::start(
        {"load-module module-sine-source source_name=mic rate=48000 frequency=440", "set-default-source mic",
         "load-module module-null-sink sink_name=call rate=48000", "set-default-sink call"},
        whyNot);
    if (!server) {
        GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;
    }
    TemporaryDirectory folder;
    callFile(folder.path() / "call.wav", 30);

    const auto store = std::make_shared<Store>(folder.path() / "Support");
    ScriptedRecognizer recognizer;
    const auto speech = std::make_shared<SpeechEngine>(recognizer.inference());
    const auto diarizer = std::make_shared<ScriptedDiarizer>();
    diarizer->answer({SpeakerTurn{0, 1000, 2000}});
    Environment system = Environment::system();
    system.keepAwake = nullptr;
    system.makeTranscriber = [](MeetingTranscriber::Context context) -> std::shared_ptr<MeetingTranscriber> {
        return std::make_shared<SavedAudioTranscriber>(std::move(context), [] {
            return std::make_shared<Segmenter>(SavedAudioTranscriber::minimumSilence,
                                               SavedAudioTranscriber::maximumUtterance,
                                               Segmenter::defaultContextFrames, loudness);
        });
    };
    MeetingRecorder recorder(speech, store, folder.path() / "Support" / "Meetings", diarizer, system);
    LiveLog live(recorder.live());
    const auto id = recorder.start("Call", "");
    const auto player = spawnProcess({"paplay", "-d", "call", (folder.path() / "call.wav").string()},
                                     {{"PULSE_SERVER=" + server->address()}});
    ASSERT_GT(player, 0);
    const Meeting started = *store->meetingRecord(id);
    ASSERT_TRUE(waitUntil([&] { return savedFrames(started.others.audioURL) > 4 * 16000; }, 30s))
        << server->log();
    ASSERT_TRUE(server->pactl({"suspend-sink", "call", "1"}));
    const auto suspendedAt = savedFrames(started.others.audioURL);
    ASSERT_TRUE(waitUntil([&] { return savedFrames(started.you.audioURL) > suspendedAt + 24000; }, 30s));
    ASSERT_TRUE(server->pactl({"suspend-sink", "call", "0"}));
    ASSERT_TRUE(waitUntil([&] { return savedFrames(started.others.audioURL) > 10 * 16000; }, 30s));
    recorder.stop();
    stopProcess(player);

    ASSERT_TRUE(waitUntil(
        [&] {
            const auto row = store->meetingRecord(id);
            return row && (row->state == Meeting::State::ready || row->transcriptionError);
        },
        60s))
        << store->meetingRecord(id)->state.rawValue();
    const auto whole = store->meeting(id);
    ASSERT_TRUE(whole);
    EXPECT_EQ(whole->meeting.state, Meeting::State::ready) << whole->meeting.transcriptionError.value_or("");
    EXPECT_EQ(whole->meeting.transcriptionError, std::nullopt);
    bool you = false;
    bool others = false;
    for (const auto& segment : whole->segments) {
        (segment.channel == Channel::you ? you : others) = true;
    }
    EXPECT_TRUE(you);
    EXPECT_TRUE(others);
    EXPECT_FALSE(whole->speakerTurns.empty());
    // Ten seconds of each, the call's pause included.
    EXPECT_GE(*whole->meeting.you.savedThroughFrame, 10 * 16000);
    EXPECT_GE(*whole->meeting.others.savedThroughFrame, 10 * 16000);
}

} // namespace
} // namespace tamsel::testing
