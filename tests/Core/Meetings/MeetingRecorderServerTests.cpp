// A meeting recorded from a real PulseAudio server that the test starts: two null sinks at the
// recordings' own rate and sample size, one whose monitor (remapped into a plain source) is the default
// microphone and one that is the default output, each with scripted speech played into it. The call
// starts with a second of silence and pauses while its sink is suspended. The recorder uses the real
// microphone and system capture, and the real transcriber over a level detector and the speech engine
// over the scripted recognizer, which hears the words wherever the capture puts them.
#include "Audio/Files/WavWriter.h"
#include "Core/Meetings/MeetingRecorder.h"
#include "Core/Speech/ModelStore.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "tests/Core/Meetings/RecorderTestSupport.h"
#include "tests/Core/Transcription/Meeting/TranscriberTestSupport.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/PulseAudioServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedConversation.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WaitUntil.h"

#include <chrono>
#include <cmath>
#include <set>

#include <gtest/gtest.h>

namespace tamsel::testing {
namespace {

using namespace std::chrono_literals;
using Channel = Segment::Channel;

const ScriptedConversation& conversation() {
    static const ScriptedConversation words({"morning", "all", "the", "harbour", "plans", "agree"});
    return words;
}

// The microphone's speech starts after a second, as the microphone may come up while the file plays.
const std::vector<ScriptedUtterance> youSpeech{{1, {"morning", "all"}}, {3, {"plans"}}};
// The second utterance comes well after the pause three seconds into the call.
const std::vector<ScriptedUtterance> othersSpeech{{1, {"the", "harbour"}}, {4, {"agree"}}};

void speechFile(const std::filesystem::path& file, const std::vector<ScriptedUtterance>& speech) {
    WavWriter writer(file);
    writer.append(conversation().channel(speech, 30));
    writer.finish();
}

// The scripted recognizer on a loopback model hub at the speech pin, for the real speech engine to
// fetch and load in a home of its own.
class ScriptedSpeechHub {
public:
    ScriptedSpeechHub() : recognizer_(recognizerOptions()) {
        home_.environment().set("REGISTRY_URL", hub_.baseURL());
        // The hub serves the catalogue's own repository, with scripted bundles.
        home_.environment().set(sonqua::LinuxModelSet::selectionVariable, "catalogue");
        for (const char* name : {"MODEL_REGISTRY_URL", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
                                 "HUGGINGFACEHUB_API_TOKEN", "https_proxy", "http_proxy"}) {
            home_.environment().unset(name);
        }
        sonqua::HFClient::setOfflineMode(false);
        ModelStore::configure();
        const std::string revision(ModelStore::speechRevision);
        for (const char* bundle :
             {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}) {
            hub_.addFolder(speechRepo, bundle, recognizer_.folder() / bundle, revision);
        }
        hub_.addFile(speechRepo, "parakeet_vocab.json", conversation().vocabularyJSON(), {}, revision);
    }

private:
    static constexpr const char* speechRepo = "Ravensk/parakeet-ultra-coreml";

    static ScriptedTdtModels::Options recognizerOptions() {
        auto options = scriptedTdtOptions(sonqua::AsrModelVersion::ultra);
        options.signalScale = ScriptedConversation::signalScale;
        options.findsFrames = true;
        return options;
    }

    IsolatedHome home_;
    LoopbackHubServer hub_;
    ScriptedTdtModels recognizer_;
};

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
        {"load-module module-null-sink sink_name=room rate=16000 channels=1 format=s16le",
         "load-module module-remap-source source_name=mic master=room.monitor", "set-default-source mic",
         "load-module module-null-sink sink_name=call rate=16000 channels=1 format=s16le",
         "set-default-sink call"},
        whyNot);
    if (!server) {
        GTEST_SKIP() << "No PulseAudio server can start here: " << whyNot;
    }
    TemporaryDirectory folder;
    speechFile(folder.path() / "room.wav", youSpeech);
    speechFile(folder.path() / "call.wav", othersSpeech);

    const auto store = std::make_shared<Store>(folder.path() / "Support");
    ScriptedSpeechHub hub;
    const auto speech = std::make_shared<SpeechEngine>();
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
    const Meeting started = *store->meetingRecord(id);
    const auto play = [&](const char* sink, const char* file) {
        return spawnProcess({"paplay", "--latency-msec=50", "-d", sink, (folder.path() / file).string()},
                            {{"PULSE_SERVER=" + server->address()}});
    };
    const auto talker = play("room", "room.wav");
    ASSERT_GT(talker, 0);
    const auto beforeTheCall = savedFrames(started.others.audioURL);
    const auto player = play("call", "call.wav");
    ASSERT_GT(player, 0);
    ASSERT_TRUE(
        waitUntil([&] { return savedFrames(started.others.audioURL) > beforeTheCall + 3 * 16000; }, 30s))
        << server->log();
    ASSERT_TRUE(server->pactl({"suspend-sink", "call", "1"}));
    const auto suspendedAt = savedFrames(started.you.audioURL);
    ASSERT_TRUE(waitUntil([&] { return savedFrames(started.you.audioURL) > suspendedAt + 24000; }, 30s));
    ASSERT_TRUE(server->pactl({"suspend-sink", "call", "0"}));
    ASSERT_TRUE(waitUntil(
        [&] {
            return savedFrames(started.others.audioURL) > 10 * 16000 &&
                   savedFrames(started.you.audioURL) > 10 * 16000;
        },
        30s));
    recorder.stop();
    stopProcess(player);
    stopProcess(talker);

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
    // Each utterance once, on its own channel, the one after the pause too.
    std::multiset<std::string> heard;
    for (const auto& segment : whole->segments) {
        heard.insert((segment.channel == Channel::you ? "you: " : "others: ") + segment.text);
    }
    EXPECT_EQ(heard, (std::multiset<std::string>{"you: morning all", "you: plans", "others: the harbour",
                                                 "others: agree"}));
    EXPECT_FALSE(whole->speakerTurns.empty());
    // Ten seconds of each, the call's pause included.
    EXPECT_GE(*whole->meeting.you.savedThroughFrame, 10 * 16000);
    EXPECT_GE(*whole->meeting.others.savedThroughFrame, 10 * 16000);
}

} // namespace
} // namespace tamsel::testing
