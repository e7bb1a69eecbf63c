#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Core/Transcription/Meeting/HostTicks.h"
#include "Core/Transcription/Meeting/Segmenter.h"
#include "Core/Transcription/Meeting/VadStateBox.h"
#include "Sonqua/Audio/VadConfig.h"
#include "Sonqua/Audio/VadManager.h"
#include "tests/Support/ScriptedVadModels.h"

namespace tamsel {
namespace {

using Duration = Segmenter::Duration;
constexpr std::size_t frame = Segmenter::frameSamples;
// Where the stream's first sample lies on the host clock.
constexpr std::uint64_t streamOrigin = 1'000'000'000;

// A frame's probability is its first sample: speech frames carry 1, quiet ones 0.
Segmenter firstSampleSegmenter(Duration minSilence = Duration(0.7),
                               Duration maxUtterance = Duration(29.952)) {
    return Segmenter(minSilence, maxUtterance, Segmenter::defaultContextFrames,
                     [](const std::vector<float>& samples) { return samples.front(); });
}

// One frame per character: 'S' speech, '.' quiet.
std::vector<float> framesOf(std::string_view pattern) {
    std::vector<float> samples;
    for (const char kind : pattern) {
        samples.insert(samples.end(), frame, kind == 'S' ? 1.0f : 0.0f);
    }
    return samples;
}

AudioChunk chunkAt(std::int64_t firstFrame, std::vector<float> samples) {
    AudioChunk chunk;
    chunk.samples = std::move(samples);
    chunk.hostTime = streamOrigin + hostTicks::ofFrames(firstFrame);
    return chunk;
}

TEST(SegmenterTest, AnUtteranceEndsOnTheThirdQuietFrameWithTwoTenthsOfASecondOfItsSilence) {
    Segmenter segmenter = firstSampleSegmenter();
    // Two quiet frames (8192 samples) are less than 0.7 s (11200).
    EXPECT_FALSE(segmenter.feed(chunkAt(0, framesOf("S.."))));
    EXPECT_TRUE(segmenter.inSpeech());
    const auto utterance = segmenter.feed(chunkAt(3 * frame, framesOf(".")));
    ASSERT_TRUE(utterance);
    EXPECT_EQ(utterance->samples.size(), frame + 3200);
    EXPECT_EQ(utterance->startHostTime, streamOrigin);
    EXPECT_EQ(utterance->endHostTime, streamOrigin + (frame + 3200) * 62'500);
    // The other 9088 quiet samples are the next utterance's candidate lead-in.
    EXPECT_FALSE(segmenter.inSpeech());
    EXPECT_EQ(segmenter.retainedSampleCount(), 9088u);
    EXPECT_EQ(segmenter.settledThroughFrame(), static_cast<std::int64_t>(frame + 3200));
}

TEST(SegmenterTest, ContinuousSpeechComesInMaximalUtterancesBackToBack) {
    Segmenter segmenter = firstSampleSegmenter();
    std::vector<Utterance> utterances;
    for (std::int64_t index = 0; index < 2 * 117 + 1; ++index) {
        if (auto utterance = segmenter.feed(chunkAt(index * frame, framesOf("S")))) {
            utterances.push_back(std::move(*utterance));
        }
    }
    ASSERT_EQ(utterances.size(), 2u);
    for (std::size_t index = 0; index < utterances.size(); ++index) {
        EXPECT_EQ(utterances[index].samples.size(), 479'232u);
        EXPECT_EQ(utterances[index].startHostTime, streamOrigin + index * 479'232 * 62'500);
    }
    EXPECT_EQ(utterances[1].startHostTime, utterances[0].endHostTime);
    EXPECT_EQ(segmenter.settledThroughFrame(), 2 * 479'232);
}

// A pause between words shortly before the maximum takes the cut, so that no word is cut through; one
// further back is too far, and the cut stays at the maximum.
TEST(SegmenterTest, ContinuousSpeechIsCutAtAQuietPlaceShortlyBeforeTheMaximum) {
    struct PauseCase {
        std::size_t pauseBeforeMaximum;
        std::size_t firstLength;
    };
    for (const PauseCase item : {PauseCase{32'000, 479'232 - 32'000}, PauseCase{80'000, 479'232}}) {
        Segmenter segmenter = firstSampleSegmenter();
        // Speech frames throughout; inside one of them 0.1 s of quiet centred on the pause.
        std::vector<float> samples = framesOf(std::string(118, 'S'));
        const std::size_t pause = 479'232 - item.pauseBeforeMaximum;
        std::fill(samples.begin() + static_cast<std::ptrdiff_t>(pause - 800),
                  samples.begin() + static_cast<std::ptrdiff_t>(pause + 800), 0.0f);
        std::vector<Utterance> utterances;
        std::int64_t settledAtFirst = 0;
        for (std::size_t at = 0; at < samples.size(); at += frame) {
            const auto begin = samples.begin() + static_cast<std::ptrdiff_t>(at);
            if (auto utterance = segmenter.feed(
                    chunkAt(static_cast<std::int64_t>(at), std::vector<float>(begin, begin + frame)))) {
                settledAtFirst = utterances.empty() ? segmenter.settledThroughFrame() : settledAtFirst;
                utterances.push_back(std::move(*utterance));
            }
        }
        while (auto utterance = segmenter.flush()) {
            utterances.push_back(std::move(*utterance));
        }
        ASSERT_EQ(utterances.size(), 2u) << item.pauseBeforeMaximum;
        EXPECT_EQ(utterances[0].samples.size(), item.firstLength) << item.pauseBeforeMaximum;
        EXPECT_EQ(utterances[0].endHostTime,
                  streamOrigin + hostTicks::ofFrames(static_cast<std::int64_t>(item.firstLength)));
        // Nothing after the cut was settled with it; the rest follows back to back.
        EXPECT_EQ(settledAtFirst, static_cast<std::int64_t>(item.firstLength));
        EXPECT_EQ(utterances[1].startHostTime, utterances[0].endHostTime);
        EXPECT_EQ(utterances[0].samples.size() + utterances[1].samples.size(), 118 * frame);
    }
}

TEST(SegmenterTest, AShortStreamIsJudgedPaddedAtItsFlush) {
    struct FlushCase {
        float value;
        bool speech;
    };
    for (const FlushCase item : {FlushCase{1.0f, true}, FlushCase{0.0f, false}}) {
        Segmenter segmenter = firstSampleSegmenter();
        EXPECT_FALSE(segmenter.feed(chunkAt(0, std::vector<float>(4095, item.value))));
        const auto utterance = segmenter.flush();
        EXPECT_EQ(utterance.has_value(), item.speech) << item.value;
        if (utterance) {
            EXPECT_EQ(utterance->samples.size(), 4095u);
            EXPECT_EQ(utterance->startHostTime, streamOrigin);
            EXPECT_FALSE(segmenter.flush());
        }
        EXPECT_EQ(segmenter.settledThroughFrame(), 4095);
        EXPECT_EQ(segmenter.retainedSampleCount(), 0u);
    }
}

// Whatever the pause, speech starts with the quiet audio kept before it (three frames at most), so that a
// first word whose start lies in a frame judged quiet is heard whole.
TEST(SegmenterTest, SpeechStartsWithTheQuietAudioBeforeIt) {
    struct LeadInCase {
        std::size_t quietFrames;
        std::size_t leadIn;
    };
    for (const LeadInCase item :
         {LeadInCase{0, 0}, LeadInCase{1, frame}, LeadInCase{2, 2 * frame}, LeadInCase{39, 12'288},
          LeadInCase{64, 12'288}}) {
        Segmenter segmenter = firstSampleSegmenter();
        const std::string pattern = std::string(item.quietFrames, '.') + "S";
        EXPECT_FALSE(segmenter.feed(chunkAt(0, framesOf(pattern))));
        const auto utterance = segmenter.flush();
        ASSERT_TRUE(utterance) << item.quietFrames;
        EXPECT_EQ(utterance->samples.size(), frame + item.leadIn) << item.quietFrames;
        EXPECT_EQ(utterance->startHostTime,
                  streamOrigin + hostTicks::ofFrames(item.quietFrames * frame - item.leadIn))
            << item.quietFrames;
    }
}

TEST(SegmenterTest, AFeedReturnsOneUtteranceAndLeavesTheRestForLater) {
    Segmenter segmenter = firstSampleSegmenter();
    // Two utterances' worth in one chunk.
    const auto first = segmenter.feed(chunkAt(0, framesOf("S...S...")));
    ASSERT_TRUE(first);
    EXPECT_EQ(first->startHostTime, streamOrigin);
    EXPECT_EQ(segmenter.pendingSamples().size(), 4 * frame);
    // An empty chunk still lets the pending frames drain. The second starts where the first ended: the
    // quiet audio between them that the first did not keep leads in.
    const auto second = segmenter.feed(chunkAt(8 * frame, {}));
    ASSERT_TRUE(second);
    EXPECT_EQ(second->startHostTime, first->endHostTime);
    EXPECT_EQ(second->samples.size(), 9088 + frame + 3200);
}

TEST(SegmenterTest, AFlushedUtteranceLongerThanTheMaximumComesInPieces) {
    // 0.3 s: 4800 samples.
    Segmenter segmenter = firstSampleSegmenter(Duration(0.7), Duration(0.3));
    std::vector<float> samples = framesOf("S");
    samples.insert(samples.end(), 4000, 1.0f);
    // The first frame alone is below the maximum.
    EXPECT_FALSE(segmenter.feed(chunkAt(0, samples)));
    const auto first = segmenter.flush();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->samples.size(), 4800u);
    const auto second = segmenter.flush();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->samples.size(), 3296u);
    EXPECT_EQ(second->startHostTime, first->endHostTime);
    EXPECT_FALSE(segmenter.flush());
    EXPECT_EQ(segmenter.settledThroughFrame(), 8096);
}

TEST(SegmenterTest, AFailingDetectorReachesTheCaller) {
    Segmenter segmenter(
        Duration(0.7), Duration(29.952), Segmenter::defaultContextFrames,
        [](const std::vector<float>&) -> float { throw std::runtime_error("detector failed"); });
    EXPECT_THROW(segmenter.feed(chunkAt(0, framesOf("S"))), std::runtime_error);
}

TEST(VadStateBoxTest, SixtyFourQuietWindowsInARowStartTheDetectorAfresh) {
    testing::ScriptedSileroModel model;
    sonqua::VadConfig config;
    config.defaultThreshold = 0.5f;
    VadStateBox box(std::make_shared<sonqua::VadManager>(config, model.model()));
    const auto quiet = testing::ScriptedSileroModel::signal({0.25f});
    for (int window = 0; window < 63; ++window) {
        EXPECT_FLOAT_EQ(box.probability(quiet), 0.25f);
    }
    EXPECT_EQ(box.lowWindows(), 63);
    box.probability(quiet);
    EXPECT_EQ(box.lowWindows(), 0);
    box.probability(quiet);
    // The scripted states count the windows: the 64th window got 63, the one after a fresh state.
    const auto hidden = model.hiddenInputs();
    ASSERT_EQ(hidden.size(), 65u);
    EXPECT_FLOAT_EQ(hidden[63].front(), 63.0f);
    EXPECT_FLOAT_EQ(hidden[64].front(), 0.0f);
    // Speech resets the count.
    box.probability(quiet);
    box.probability(testing::ScriptedSileroModel::signal({0.5f}));
    EXPECT_EQ(box.lowWindows(), 0);
}

} // namespace
} // namespace tamsel
