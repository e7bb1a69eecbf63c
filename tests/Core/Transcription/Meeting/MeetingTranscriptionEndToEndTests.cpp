// A closed meeting through the whole transcription: real WAV files and SQLite store, the real speech
// engine over the scripted recognizer and the real segmenter over a scripted Silero model, both
// fetched from a loopback hub; once straight through, and once killed half-way and recovered.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Audio/Files/WavWriter.h"
#include "Core/Speech/ModelStore.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"
#include "Core/Transcription/Recovery/Recovery.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Catalogue/LinuxModelSet.h"
#include "Sonqua/Shared/Hub/HFClient.h"
#include "Sonqua/Shared/Recognition/AsrModelVersion.h"
#include "tests/Core/Transcription/Meeting/TranscriberTestSupport.h"
#include "tests/Support/KilledProcess.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtSignal.h"
#include "tests/Support/ScriptedVadModels.h"

namespace tamsel::testing {
namespace {

constexpr const char* endToEndSpeechRepo = "Ravensk/parakeet-ultra-coreml";
constexpr const char* endToEndVadRepo = "Ravensk/silero-vad-coreml";
constexpr const char* endToEndVadBundle = "silero-vad-unified-256ms-v6.2.1.mlmodelc";
// Token values are written small enough for 16-bit audio.
constexpr float endToEndSignalScale = 1024.0f;
// Utterances start on multiples of 1.28 s, where the detector's 4096-sample frames and the
// recognizer's 1280-sample frames meet.
constexpr std::size_t unit = 20480;
constexpr std::size_t channelSamples = 10 * unit;

// One scripted utterance at `at` units, heard as `text`: two detector frames of speech, after three quiet
// frames that lead it in (none at the channel's start, where nothing is before it), so that the utterance
// starts at `at` units.
struct Spoken {
    std::size_t at;
    std::string text;

    std::size_t leadIn() const { return at == 0 ? 0 : 3 * 4096; }
    // The speech's first recognizer frame, where its tokens are, counted from the utterance's start.
    std::int64_t firstTokenFrame() const {
        return static_cast<std::int64_t>((leadIn() + ScriptedTdtSignal::samplesPerFrame - 1) /
                                         ScriptedTdtSignal::samplesPerFrame);
    }
};

// The channel's audio: each utterance's tokens in its first recognizer frames, and a steady level in
// every other sample of its speech so that the scripted detector hears it; silence elsewhere.
std::vector<float> channelAudio(const std::vector<Spoken>& spoken) {
    ScriptedTdtSignal signal(channelSamples, endToEndSignalScale);
    for (const auto& item : spoken) {
        const auto frame = static_cast<std::int64_t>(item.at * unit / ScriptedTdtSignal::samplesPerFrame) +
                           item.firstTokenFrame();
        if (item.text == "hello world") {
            signal.token(frame, 1, 0).token(frame, 2).token(frame + 5, 3);
        } else if (item.text == "hello") {
            signal.token(frame, 1, 0).token(frame, 2);
        } else {
            signal.token(frame, 3);
        }
        const std::size_t speech = item.at * unit + item.leadIn();
        for (std::size_t index = speech; index < speech + 2 * 4096; ++index) {
            if (index % ScriptedTdtSignal::samplesPerFrame >= 32) {
                signal.samples()[index] = 0.9f;
            }
        }
    }
    return signal.samples();
}

const std::vector<Spoken> youSpeech{{0, "hello world"}, {3, "hello"}, {8, "world"}};
const std::vector<Spoken> othersSpeech{{1, "hello"}, {5, "hello world"}};

// What a stored segment says, without its id.
struct Heard {
    Segment::Channel channel;
    std::int64_t startMs;
    std::int64_t endMs;
    std::string text;
    std::vector<Word> words;
    friend bool operator==(const Heard&, const Heard&) = default;
    friend void PrintTo(const Heard& heard, std::ostream* out) {
        *out << (heard.channel == Segment::Channel::you ? "you " : "others ") << heard.startMs << "-"
             << heard.endMs << " \"" << heard.text << "\"";
        for (const Word& word : heard.words) {
            *out << " " << word.text << "@" << word.startMs << "-" << word.endMs;
        }
    }
};

std::vector<Heard> expectedSegments() {
    std::vector<Heard> expected;
    const auto add = [&](Segment::Channel channel, const Spoken& item) {
        const auto start = static_cast<std::int64_t>(item.at * unit / 16);
        // The lead-in, two frames of speech and 0.2 s of the silence after them.
        const auto end = start + static_cast<std::int64_t>(item.leadIn() + 2 * 4096 + 3200) / 16;
        Heard heard{channel, start, end, item.text, {}};
        // The scripted recognizer times a word from the frame before the one its token is decoded in.
        const auto word = [&](const char* text, std::int64_t frame) {
            const std::int64_t from = start + std::max<std::int64_t>(frame - 1, 0) * 80;
            return Word{text, from, from + 80};
        };
        if (item.text == "hello world") {
            heard.words = {word("hello", item.firstTokenFrame()), word("world", item.firstTokenFrame() + 5)};
        } else {
            heard.words = {word(item.text.c_str(), item.firstTokenFrame())};
        }
        expected.push_back(heard);
    };
    for (const auto& item : youSpeech) {
        add(Segment::Channel::you, item);
    }
    for (const auto& item : othersSpeech) {
        add(Segment::Channel::others, item);
    }
    std::stable_sort(expected.begin(), expected.end(),
                     [](const Heard& a, const Heard& b) { return a.startMs < b.startMs; });
    return expected;
}

class MeetingTranscriptionEndToEndTest : public ::testing::Test {
protected:
    MeetingTranscriptionEndToEndTest() : recognizer_(recognizerOptions()) {
        sonqua::AppLogger::setMirrorsToConsole(false);
        home_.environment().set("REGISTRY_URL", hub_.baseURL());
        // The hub serves the catalogue's own repositories, with scripted bundles.
        home_.environment().set(sonqua::LinuxModelSet::selectionVariable, "catalogue");
        for (const char* name : {"MODEL_REGISTRY_URL", "HF_TOKEN", "HUGGING_FACE_HUB_TOKEN",
                                 "HUGGINGFACEHUB_API_TOKEN", "https_proxy", "http_proxy"}) {
            home_.environment().unset(name);
        }
        sonqua::HFClient::setOfflineMode(false);
        ModelStore::configure();
        const std::string speechRevision(ModelStore::speechRevision);
        for (const char* bundle :
             {"Preprocessor.mlmodelc", "Encoder.mlmodelc", "Decoder.mlmodelc", "JointDecisionv3.mlmodelc"}) {
            hub_.addFolder(endToEndSpeechRepo, bundle, recognizer_.folder() / bundle, speechRevision);
        }
        hub_.addFile(endToEndSpeechRepo, "parakeet_vocab.json",
                     R"({"0": "<unk>", "1": "\u2581hel", "2": "lo", "3": "\u2581world"})", {},
                     speechRevision);
        hub_.addFolder(endToEndVadRepo, endToEndVadBundle, vad_.bundle(),
                       std::string(ModelStore::vadRevision));
        diarizer_->answer({SpeakerTurn{0, 1280, 2000}, SpeakerTurn{1, 6400, 7000}});
    }

    static ScriptedTdtModels::Options recognizerOptions() {
        auto options = scriptedTdtOptions(sonqua::AsrModelVersion::ultra);
        options.signalScale = endToEndSignalScale;
        return options;
    }

    // A closed meeting with both channels saved; the store is closed again.
    Meeting addMeeting() {
        Store store(storeFolder());
        Meeting meeting;
        meeting.id = platform::UUID::random();
        meeting.startedAt = platform::Date::fromSecondsSince1970(1'700'000'000);
        meeting.endedAt = meeting.startedAt.addingSeconds(12.8);
        meeting.title = "Call";
        meeting.state = Meeting::State::processing;
        meeting.you.audioURL = home_.home() / "you.wav";
        meeting.others.audioURL = home_.home() / "others.wav";
        for (const auto& [url, spoken] :
             {std::pair{meeting.you.audioURL, youSpeech}, std::pair{meeting.others.audioURL, othersSpeech}}) {
            WavWriter writer(url);
            writer.append(channelAudio(spoken));
            writer.finish();
        }
        meeting.you.processedThroughFrame = 0;
        meeting.others.processedThroughFrame = 0;
        meeting.you.savedThroughFrame = static_cast<std::int64_t>(channelSamples);
        meeting.others.savedThroughFrame = static_cast<std::int64_t>(channelSamples);
        store.insert(meeting);
        return meeting;
    }

    std::filesystem::path storeFolder() const { return home_.home() / "Support"; }

    // Runs a transcriber with the real segmenter over `speech` until the meeting is finished.
    std::vector<LiveUpdate> transcribe(const std::shared_ptr<Store>& store,
                                       std::shared_ptr<SpeechEngine> speech, const platform::UUID& id) {
        auto updates = std::make_shared<std::vector<LiveUpdate>>();
        auto mutex = std::make_shared<std::mutex>();
        MeetingTranscriber::Context context;
        context.store = store;
        context.speech = std::move(speech);
        context.diarizer = diarizer_;
        context.liveHead = [] { return std::optional<SavedMeetingAudio>(); };
        context.publish = [updates, mutex](const LiveUpdate& update) {
            std::lock_guard lock(*mutex);
            updates->push_back(update);
        };
        SavedAudioTranscriber transcriber(std::move(context));
        transcriber.start();
        transcriber.wake();
        const auto finished = [&] {
            std::lock_guard lock(*mutex);
            return !updates->empty() &&
                   (updates->back() == LiveUpdate::state(id, Meeting::State::ready) ||
                    std::holds_alternative<LiveUpdate::TranscriptionFailed>(updates->back().value));
        };
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!finished() && std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        std::lock_guard lock(*mutex);
        return *updates;
    }

    static std::vector<Heard> heard(const Store& store, const platform::UUID& id) {
        std::vector<Heard> found;
        const auto whole = store.meeting(id);
        for (const auto& segment : whole->segments) {
            found.push_back({segment.channel, segment.startMs, segment.endMs, segment.text, segment.words});
        }
        return found;
    }

    IsolatedHome home_;
    LoopbackHubServer hub_;
    ScriptedTdtModels recognizer_;
    ScriptedSileroModel vad_;
    std::shared_ptr<ScriptedDiarizer> diarizer_ = std::make_shared<ScriptedDiarizer>();
};

TEST_F(MeetingTranscriptionEndToEndTest, TheScriptedSpeechOfBothChannelsBecomesTheMeetingsSegments) {
    const Meeting meeting = addMeeting();
    const auto store = std::make_shared<Store>(storeFolder());
    const auto updates = transcribe(store, std::make_shared<SpeechEngine>(), meeting.id);

    EXPECT_EQ(heard(*store, meeting.id), expectedSegments());
    const auto row = store->meetingRecord(meeting.id);
    EXPECT_EQ(row->state, Meeting::State::ready);
    EXPECT_EQ(row->you.processedThroughFrame, static_cast<std::int64_t>(channelSamples));
    EXPECT_EQ(row->others.processedThroughFrame, static_cast<std::int64_t>(channelSamples));
    EXPECT_EQ(store->meeting(meeting.id)->speakerTurns,
              (std::vector<SpeakerTurn>{SpeakerTurn{0, 1280, 2000}, SpeakerTurn{1, 6400, 7000}}));
    // Every segment was published as it was stored, then the meeting's readiness.
    ASSERT_EQ(updates.size(), expectedSegments().size() + 1);
    for (std::size_t index = 0; index + 1 < updates.size(); ++index) {
        EXPECT_TRUE(std::holds_alternative<LiveUpdate::Segment>(updates[index].value)) << index;
    }
    EXPECT_EQ(updates.back(), LiveUpdate::state(meeting.id, Meeting::State::ready));
}

// The speech engine, killing its process when it hears the utterance after the longest pause.
class DyingSpeechEngine final : public SpeechEngine {
public:
    explicit DyingSpeechEngine(std::function<void()> die) : die_(std::move(die)) {}

    Transcription transcribe(std::vector<float> samples, SpeechPriority priority) override {
        Transcription transcription = SpeechEngine::transcribe(std::move(samples), priority);
        if (transcription.text == "world") {
            die_();
        }
        return transcription;
    }

private:
    std::function<void()> die_;
};

TEST_F(MeetingTranscriptionEndToEndTest, AProcessKilledHalfWayIsRecoveredWithNoSegmentLostOrDoubled) {
    const Meeting meeting = addMeeting();
    runUntilKilled([&](const std::function<void()>& die) {
        const auto store = std::make_shared<Store>(storeFolder());
        transcribe(store, std::make_shared<DyingSpeechEngine>(die), meeting.id);
    });
    const auto store = std::make_shared<Store>(storeFolder());
    // Some of it was stored before the end, and not all.
    const auto before = store->meetingRecord(meeting.id);
    ASSERT_TRUE(before);
    EXPECT_LT(*before->you.processedThroughFrame, static_cast<std::int64_t>(channelSamples));
    EXPECT_FALSE(store->meeting(meeting.id)->segments.empty());

    Recovery::run(*store, home_.home());
    transcribe(store, std::make_shared<SpeechEngine>(), meeting.id);
    EXPECT_EQ(heard(*store, meeting.id), expectedSegments());
    EXPECT_EQ(store->meetingRecord(meeting.id)->state, Meeting::State::ready);
}

} // namespace
} // namespace tamsel::testing
