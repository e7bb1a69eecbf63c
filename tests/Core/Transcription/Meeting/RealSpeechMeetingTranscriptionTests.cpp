// A closed meeting of continuous real speech through the meeting transcriber: the real Silero detector in the
// segmenters, the real Parakeet TDT v3 recognizer behind the speech engine, each channel longer than the
// longest utterance so that the segmenter must cut speech that never pauses long enough to end.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Audio/Files/WavWriter.h"
#include "Core/Speech/SpeechEngine.h"
#include "Core/Store/Store.h"
#include "Core/Transcription/Meeting/HostTicks.h"
#include "Core/Transcription/Meeting/SavedAudioTranscriber.h"
#include "Core/Transcription/Meeting/Segmenter.h"
#include "Core/Transcription/Meeting/VadStateBox.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/ASR/Models/AsrModelsLoader.h"
#include "Sonqua/ASR/Transcription/AsrTranscription.h"
#include "Sonqua/Audio/SileroWindowBackend.h"
#include "Sonqua/Audio/VadConfig.h"
#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/SileroVadExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames.h"
#include "tests/Core/Transcription/Meeting/TranscriberTestSupport.h"
#include "tests/Support/EspeakConversation.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/RealParakeet.h"
#include "tests/Support/SpokenSpeech.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/WordErrorRate.h"

namespace tamsel::testing {
namespace {

namespace fs = std::filesystem;

const std::vector<std::string>& harbourParagraphs() {
    static const std::vector<std::string> paragraphs{
        "The ferry leaves the harbour at seven, and the crew checks the ropes before the first passengers "
        "board. Gulls circle the deck while the engines warm up below.",
        "Most of the travellers are workers on their way to the island, carrying tools and sandwiches. "
        "A few tourists stand at the rail with cameras, watching the lighthouse pass.",
        "Halfway across, the captain slows down to let a fishing boat cross in front of the ferry. "
        "The fishermen wave, and someone on the upper deck waves back at them.",
        "On windy days the crossing takes longer, and the cafe on board sells more hot tea than usual. "
        "Children press their faces against the windows to watch the waves break.",
        "When the island comes into view, people gather their bags and move towards the stairs. "
        "The ramp comes down slowly, and the cars roll off first, one after another.",
        "The village near the pier has a bakery, a post office and a small museum about shipwrecks. "
        "Its guide tells the same stories every summer, and visitors still laugh at the jokes.",
        "In the evening the last ferry returns to the mainland with tired workers and sleepy children. "
        "The lights of the harbour grow brighter as the boat turns into the bay.",
    };
    return paragraphs;
}

// A closed meeting's channel: continuous speech of one voice, paragraphs a short breath apart, at least
// `seconds` long.
struct SpokenChannel {
    Segment::Channel channel;
    double seconds;
    std::string voice;
    int wordsPerMinute;
};

// The real Silero detector as the segmenters run it, its bundle laid out in `folder` as the Linux model set
// lays it out, over the fetched graph.
std::shared_ptr<sonqua::VadManager> realDetector(const fs::path& graph, const fs::path& folder) {
    sonqua::SileroWindowBackend::registerOnce();
    const fs::path bundle = folder / std::string(sonqua::ModelNames::VAD::sileroVadFile);
    sonqua::SileroVadExport::bundleManifest(fs::file_size(graph)).writeBundle(bundle);
    fs::copy_file(graph, bundle / std::string(sonqua::SileroVadExport::graphFile));
    sonqua::VadConfig config;
    config.defaultThreshold = 0.5f;
    return std::make_shared<sonqua::VadManager>(config, platform::Model::load(bundle));
}

std::shared_ptr<Segmenter> meetingSegmenter(const std::shared_ptr<sonqua::VadManager>& detector) {
    auto box = std::make_shared<VadStateBox>(detector);
    return std::make_shared<Segmenter>(SavedAudioTranscriber::minimumSilence,
                                       SavedAudioTranscriber::maximumUtterance, Segmenter::defaultContextFrames,
                                       [box](const std::vector<float>& frame) { return box->probability(frame); });
}

// Two voices taking turns a second or so apart on one channel, as a call's other side: each turn's first
// sound lies inside an utterance, never before its start, whatever the pause before it. Turns start
// mid-frame, and the frame holding a short word's start ("Good idea.", "Perfect.") can score as quiet;
// without a lead-in that word was lost.
TEST(RealSpeechSegmenterTest, EveryTurnOfAConversationStartsInsideAnUtterance) {
    if (!speechToolsInstalled()) {
        GTEST_SKIP() << "espeak-ng and sox are not installed";
    }
    const std::optional<fs::path> graph = fetchedOnnxFixture("silero_vad.onnx");
    if (!graph) {
        GTEST_SKIP() << "the Silero VAD graph was not fetched: run scripts/install-deps";
    }
    TemporaryDirectory folder;
    const EspeakConversation conversation = EspeakConversation::make(folder.path());
    ASSERT_FALSE(conversation.samples.empty()) << "espeak-ng and sox made no speech";
    const std::shared_ptr<sonqua::VadManager> detector = realDetector(*graph, folder.path());
    constexpr std::uint64_t origin = 1'000'000'000;
    const auto seconds = [](std::uint64_t hostTime) {
        return static_cast<double>(hostTime - origin) / static_cast<double>(hostTicks::ofFrames(16000));
    };
    // The same conversation later by a part of a frame, so that each turn's start falls elsewhere in its frame.
    for (const std::size_t shift : {0, 1024, 2048, 3072}) {
        std::vector<float> samples(shift, 0.0f);
        samples.insert(samples.end(), conversation.samples.begin(), conversation.samples.end());
        const std::shared_ptr<Segmenter> segmenter = meetingSegmenter(detector);
        std::vector<Utterance> utterances;
        for (std::size_t at = 0; at < samples.size(); at += WavWriter::maximumReadFrames) {
            AudioChunk chunk;
            const auto begin = samples.begin() + static_cast<std::ptrdiff_t>(at);
            chunk.samples.assign(begin, begin + static_cast<std::ptrdiff_t>(std::min<std::size_t>(
                                                    WavWriter::maximumReadFrames, samples.size() - at)));
            chunk.hostTime = origin + hostTicks::ofFrames(static_cast<std::int64_t>(at));
            while (auto utterance = segmenter->feed(chunk)) {
                utterances.push_back(std::move(*utterance));
                chunk.samples.clear();
            }
        }
        while (auto utterance = segmenter->flush()) {
            utterances.push_back(std::move(*utterance));
        }
        for (const EspeakConversation::Turn& turn : conversation.turns) {
            const double start = turn.startSeconds + static_cast<double>(shift) / 16000;
            const auto holding = std::ranges::find_if(utterances, [&](const Utterance& utterance) {
                return seconds(utterance.startHostTime) <= start && start < seconds(utterance.endHostTime);
            });
            EXPECT_NE(holding, utterances.end())
                << "shifted by " << shift << " samples, the turn from " << start << " s starts in no utterance";
        }
    }
}

// The real models, loaded once for the suite: the recognizer's weights are 2.5 GB.
class RealSpeechMeetingTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        if (!speechToolsInstalled() || !fetchedOnnxFixture("silero_vad.onnx")) {
            return;
        }
        const std::optional<fs::path> folder = realParakeetV3();
        if (!folder) {
            return;
        }
        platform::ModelConfiguration configuration;
        configuration.computeUnits = platform::ComputeUnits::cpuOnly;
        manager_ = new sonqua::AsrManager(
            sonqua::ASRConfig::defaultConfig(),
            sonqua::AsrModelsLoader::loadLocal(*folder, sonqua::AsrModelVersion::v3, configuration));
    }
    static void TearDownTestSuite() {
        delete manager_;
        manager_ = nullptr;
    }
    void SetUp() override {
        if (!speechToolsInstalled()) {
            GTEST_SKIP() << "espeak-ng and sox are not installed";
        }
        const std::optional<fs::path> graph = fetchedOnnxFixture("silero_vad.onnx");
        if (!graph) {
            GTEST_SKIP() << "the Silero VAD graph was not fetched: run scripts/install-deps";
        }
        if (manager_ == nullptr) {
            GTEST_SKIP() << realParakeetV3Repository << " is not reachable";
        }
        detector_ = realDetector(*graph, folder_.path());
    }

    // The recognizer as the speech engine runs it: audio shorter than 0.3 s padded with silence.
    static Transcription recognize(std::vector<float> samples) {
        samples.resize(std::max<std::size_t>(samples.size(), 4800), 0.0f);
        sonqua::TdtDecoderState state = sonqua::TdtDecoderState::make(2);
        return Transcription{.text = sonqua::AsrTranscription::transcribe(*manager_, samples, state).text,
                             .words = {}};
    }

    // The recognizer's one pass over the whole of `samples`, with no windows.
    static std::vector<std::string> onePass(const std::vector<float>& samples) {
        sonqua::TdtDecoderState state = sonqua::TdtDecoderState::make(2);
        sonqua::TdtDecodingOptions options;
        options.isLastChunk = true;
        const sonqua::AsrManager::InferenceResult pass = manager_->executeMLInferenceWithTimings(
            samples, static_cast<std::int64_t>(samples.size()), std::nullopt, state, options);
        return scoredWords(manager_->convertTokensToText(pass.hypothesis.ySequence));
    }

    // A channel's file as the transcriber reads it.
    static std::vector<float> saved(const fs::path& url) {
        std::vector<float> samples;
        const std::int64_t frames = WavWriter::pcmFrames(url);
        for (std::int64_t at = 0; at < frames; at += WavWriter::maximumReadFrames) {
            const auto read =
                WavWriter::readPCM16(url, at, std::min(frames, at + WavWriter::maximumReadFrames));
            samples.insert(samples.end(), read.begin(), read.end());
        }
        return samples;
    }

    std::vector<float> spoken(const SpokenChannel& channel) {
        std::vector<float> samples(4800, 0.0f);
        for (std::size_t next = 0; static_cast<double>(samples.size()) / 16000 < channel.seconds; ++next) {
            const std::vector<float> speech =
                spokenSamplesTrimmed(folder_.path(), harbourParagraphs()[next % harbourParagraphs().size()],
                                     channel.voice, channel.wordsPerMinute);
            if (speech.size() < 16000) {
                return {};
            }
            samples.insert(samples.end(), speech.begin(), speech.end());
            samples.resize(samples.size() + 4000, 0.0f);
        }
        // The speech ends whole: what the end of a recording does to its last words is no cut's doing.
        samples.resize(samples.size() + 12000, 0.0f);
        return samples;
    }

    // A closed meeting holding the two channels' audio, transcribed by the meeting transcriber until it is
    // ready; its stored segments.
    std::vector<Segment> transcribed(const std::vector<float>& you, const std::vector<float>& others) {
        const auto store = std::make_shared<Store>(folder_.path() / "Support");
        Meeting meeting;
        meeting.id = platform::UUID::random();
        meeting.startedAt = platform::Date::fromSecondsSince1970(1'700'000'000);
        meeting.endedAt = meeting.startedAt.addingSeconds(static_cast<double>(you.size()) / 16000);
        meeting.title = "Call";
        meeting.state = Meeting::State::processing;
        meeting.you.audioURL = folder_.path() / "you.wav";
        meeting.others.audioURL = folder_.path() / "others.wav";
        for (const auto& [url, samples] :
             {std::pair{meeting.you.audioURL, &you}, std::pair{meeting.others.audioURL, &others}}) {
            WavWriter writer(url);
            writer.append(*samples);
            writer.finish();
        }
        meeting.you.processedThroughFrame = 0;
        meeting.others.processedThroughFrame = 0;
        meeting.you.savedThroughFrame = static_cast<std::int64_t>(you.size());
        meeting.others.savedThroughFrame = static_cast<std::int64_t>(others.size());
        store->insert(meeting);

        auto diarizer = std::make_shared<ScriptedDiarizer>();
        std::mutex mutex;
        bool finished = false;
        MeetingTranscriber::Context context;
        context.store = store;
        context.speech = std::make_shared<SpeechEngine>(&RealSpeechMeetingTest::recognize);
        context.diarizer = diarizer;
        context.liveHead = [] { return std::optional<SavedMeetingAudio>(); };
        context.publish = [&](const LiveUpdate& update) {
            std::lock_guard lock(mutex);
            finished = finished || update == LiveUpdate::state(meeting.id, Meeting::State::ready) ||
                       std::holds_alternative<LiveUpdate::TranscriptionFailed>(update.value);
        };
        const std::shared_ptr<sonqua::VadManager> detector = detector_;
        SavedAudioTranscriber transcriber(std::move(context), [detector] { return meetingSegmenter(detector); });
        transcriber.start();
        transcriber.wake();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(5);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex);
                if (finished) {
                    break;
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        const auto whole = store->meeting(meeting.id);
        EXPECT_TRUE(whole && whole->meeting.state == Meeting::State::ready &&
                    !whole->meeting.transcriptionError)
            << "the meeting was not transcribed";
        return whole ? whole->segments : std::vector<Segment>{};
    }

    static inline sonqua::AsrManager* manager_ = nullptr;
    TemporaryDirectory folder_;
    std::shared_ptr<sonqua::VadManager> detector_;
};

// Speech that never pauses long enough to end an utterance is cut near the longest utterance: against one
// pass of the same audio no word is lost, doubled or written as another where the cuts fall (cut at the
// longest length itself, "waves" was written on both sides of a cut and "guide" split into "skied"). What
// differs away from the cuts is the recognizer's own, within an utterance, and is listed.
TEST_F(RealSpeechMeetingTest, ContinuousSpeechCutIntoUtterancesLosesAndDoublesNoWordAgainstOnePass) {
    const std::vector<SpokenChannel> channels{{Segment::Channel::you, 68, "en-us", 150},
                                              {Segment::Channel::others, 64, "en-gb", 190}};
    std::vector<std::vector<float>> audio;
    for (const SpokenChannel& channel : channels) {
        audio.push_back(spoken(channel));
        ASSERT_FALSE(audio.back().empty()) << "espeak-ng and sox made no speech";
    }
    const std::vector<Segment> segments = transcribed(audio[0], audio[1]);

    std::printf("%-7s %-6s %-5s %-4s %-5s %-7s %-7s %s\n", "length", "voice", "speed", "cuts", "lost",
                "doubled", "changed", "elsewhere");
    for (std::size_t index = 0; index < channels.size(); ++index) {
        const SpokenChannel& channel = channels[index];
        const double seconds = static_cast<double>(audio[index].size()) / 16000;
        const std::string name = std::to_string(static_cast<int>(seconds)) + " s " + channel.voice + " " +
                                 std::to_string(channel.wordsPerMinute);
        // The channel's words in order, and where each cut falls among them: before the word at that index.
        std::vector<std::string> heard;
        std::vector<std::size_t> cuts;
        std::vector<Segment> own;
        std::ranges::copy_if(segments, std::back_inserter(own),
                             [&](const Segment& segment) { return segment.channel == channel.channel; });
        std::ranges::sort(own, {}, &Segment::startMs);
        for (std::size_t at = 0; at < own.size(); ++at) {
            // An utterance ended by silence leaves the rest of the silence out; a cut leaves nothing out.
            if (at > 0 && own[at].startMs == own[at - 1].endMs) {
                cuts.push_back(heard.size());
            }
            const auto words = scoredWords(own[at].text);
            heard.insert(heard.end(), words.begin(), words.end());
        }
        EXPECT_GE(cuts.size(), 2u) << name << ": the speech was not cut at the longest utterance";

        const std::vector<std::string> whole =
            onePass(saved(folder_.path() / (index == 0 ? "you.wav" : "others.wav")));
        const auto near = [](const std::vector<std::string>& words, int at) {
            std::string text;
            for (int i = std::max(at - 5, 0); i < std::min<int>(at + 5, static_cast<int>(words.size()));
                 ++i) {
                text += (text.empty() ? "" : " ") + words[static_cast<std::size_t>(i)];
            }
            return "\"" + text + "\"";
        };
        // The cut, counted from 1, whose first word lies within `reach` words of a place in the heard words.
        const auto cutNear = [&](int place, int reach) {
            for (std::size_t cut = 0; cut < cuts.size(); ++cut) {
                const int after = static_cast<int>(cuts[cut]);
                if (place >= after - reach && place <= after + reach - 1) {
                    return static_cast<int>(cut) + 1;
                }
            }
            return 0;
        };
        int lost = 0;
        int doubled = 0;
        int changed = 0;
        int elsewhere = 0;
        // The heard word an edit concerns; a lost word's is the heard word after it.
        int next = 0;
        for (const WordEdit& edit : alignWords(whole, heard)) {
            const int place = edit.hypothesis >= 0 ? edit.hypothesis : next;
            next = edit.hypothesis >= 0 ? edit.hypothesis + 1 : next;
            if (edit.kind == WordEdit::Kind::match) {
                continue;
            }
            const std::string said =
                edit.reference >= 0 ? whole[static_cast<std::size_t>(edit.reference)] : "";
            const std::string written =
                edit.hypothesis >= 0 ? heard[static_cast<std::size_t>(edit.hypothesis)] : "";
            // A word lost or doubled beside a cut, or the word on either side of it written as another.
            const int cut = cutNear(place, edit.kind == WordEdit::Kind::substitution ? 1 : 2);
            const std::string where = cut > 0 ? "at cut " + std::to_string(cut) : "away from the cuts";
            const std::string what = edit.kind == WordEdit::Kind::insertion ? "\"" + written + "\" was added"
                                     : edit.kind == WordEdit::Kind::deletion
                                         ? "\"" + said + "\" was lost"
                                         : "\"" + written + "\" for \"" + said + "\"";
            const std::string context =
                near(heard, place) + ", one pass " + near(whole, std::max(edit.reference, 0));
            if (cut == 0) {
                ++elsewhere;
                std::printf("  %s %s (%s)\n", what.c_str(), where.c_str(), context.c_str());
                continue;
            }
            (edit.kind == WordEdit::Kind::insertion  ? doubled
             : edit.kind == WordEdit::Kind::deletion ? lost
                                                     : changed)++;
            ADD_FAILURE() << name << ": " << what << " " << where << " (" << context << ")";
        }
        std::printf("%-7.1f %-6s %-5d %-4zu %-5d %-7d %-7d %d\n", seconds, channel.voice.c_str(),
                    channel.wordsPerMinute, cuts.size(), lost, doubled, changed, elsewhere);
    }
}

// A conversation's turns a second or so apart, later by a part of a frame so that turns start mid-frame:
// the word a turn starts with is written as often as one pass over the whole channel writes it (with no
// lead-in, a turn whose first frame scored as quiet lost its first word).
TEST_F(RealSpeechMeetingTest, EveryTurnsFirstWordIsWritten) {
    const EspeakConversation conversation = EspeakConversation::make(folder_.path());
    ASSERT_FALSE(conversation.samples.empty()) << "espeak-ng and sox made no speech";
    const auto count = [](const std::vector<std::string>& words, const std::string& word) {
        return std::ranges::count(words, word);
    };
    for (const std::size_t shift : {1024, 3072}) {
        std::vector<float> samples(shift, 0.0f);
        samples.insert(samples.end(), conversation.samples.begin(), conversation.samples.end());
        std::vector<std::string> heard;
        for (const Segment& segment : transcribed(std::vector<float>(samples.size(), 0.0f), samples)) {
            const auto words = scoredWords(segment.text);
            heard.insert(heard.end(), words.begin(), words.end());
        }
        const std::vector<std::string> whole = onePass(samples);
        for (const std::string first : {"good", "really", "so", "that", "maybe", "then", "agreed", "perfect",
                                        "thanks", "yes", "great", "lovely", "see"}) {
            EXPECT_GE(count(heard, first), count(whole, first))
                << "shifted by " << shift << " samples, \"" << first << "\" was lost";
        }
    }
}

} // namespace
} // namespace tamsel::testing
