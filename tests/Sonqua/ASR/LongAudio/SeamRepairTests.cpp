#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "tests/Sonqua/ASR/LongAudio/LongAudioScript.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"

namespace {

using sonqua::ChunkProcessor;
using sonqua::DecodedToken;
using tamsel::testing::LongAudioRecognizer;
using tamsel::testing::longAudioVocabulary;
using tamsel::testing::processorFor;
using tamsel::testing::RecognizerLog;
using tamsel::testing::ScriptedTdtSignal;
using tamsel::testing::tokenFrames;
using Tokens = std::vector<DecodedToken>;
using Frames = std::vector<std::int64_t>;

// Word-start pieces of the long-audio vocabulary, none of them repeated within 30 frames below.
const std::vector<int> words{2, 3, 4, 7, 8, 9, 11, 12, 13, 14, 15};

// A recording of `frameCount` frames with a word every three frames from `first` to `last`, and the
// token list a merge left of it: every word except those in [`lostFrom`, `lostTo`].
struct Hole {
    ScriptedTdtSignal signal;
    Tokens all;
    Tokens merged;

    Hole(std::int64_t frameCount, std::int64_t first, std::int64_t last, std::int64_t lostFrom,
         std::int64_t lostTo)
        : signal(static_cast<std::size_t>(frameCount * 1280)) {
        std::size_t next = 0;
        for (std::int64_t frame = first; frame <= last; frame += 3) {
            const DecodedToken token{words[next++ % words.size()], frame, 0.9f, 1};
            signal.token(frame, token.token);
            all.push_back(token);
            if (frame < lostFrom || frame > lostTo)
                merged.push_back(token);
        }
    }
    ChunkProcessor processor() const { return processorFor(signal); }
};

Tokens repaired(const ChunkProcessor& processor, const LongAudioRecognizer& recognizer, Tokens tokens,
                double minGapSeconds = 1.5, float threshold = 0.008f) {
    const auto vocabulary = longAudioVocabulary();
    return processor.repairSeamGaps(std::move(tokens), recognizer.manager, 2, 240000, minGapSeconds,
                                    threshold, ChunkProcessor::spliceSafeTokenIds(vocabulary), vocabulary,
                                    std::nullopt);
}

TEST(SeamRepairTest, ALostStretchWithSpeechIsDecodedAgainAndSplicedIn) {
    // Words at frames 5, 8, ..., 200; the 13 from 62 to 98 were lost. The gap runs from frame 60 (the end
    // of the word at 59) to frame 101.
    const Hole hole(400, 5, 200, 60, 99);
    LongAudioRecognizer recognizer;
    RecognizerLog log("ChunkProcessor");
    EXPECT_EQ(repaired(hole.processor(), recognizer, hole.merged), hole.all);
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"Seam-gap repair: recovered 13 tokens in 4.80s\u20138.08s gap"});
    // The first candidate, which begins at the gap, found them.
    EXPECT_EQ(recognizer.models.preprocessorCalls(), 1u);
}

// Tokens written into a signal of `frameCount` frames; `kept` of them form the merged list.
struct Gap {
    ScriptedTdtSignal signal;
    Tokens merged;

    explicit Gap(std::int64_t frameCount) : signal(static_cast<std::size_t>(frameCount * 1280)) {}
    Gap& heard(std::int64_t frame, int id) {
        signal.token(frame, id);
        return *this;
    }
    Gap& kept(std::int64_t frame, int id) {
        merged.push_back({id, frame, 0.9f, 1});
        return heard(frame, id);
    }
    Gap& heardWords(std::int64_t first, std::int64_t last, std::int64_t step = 1) {
        std::size_t next = 0;
        for (std::int64_t frame = first; frame <= last; frame += step)
            heard(frame, words[next++ % words.size()]);
        return *this;
    }
    ChunkProcessor processor() const { return processorFor(signal); }
};

TEST(SeamRepairTest, WhichGapsAreTried) {
    struct Case {
        const char* name;
        Gap gap;
        double minGapSeconds;
        bool tried;
    };
    // The gap runs from the end of the token at frame 100 (frame 101) to the next token.
    const std::vector<Case> cases{
        {"18 frames at 1.5 s", Gap(400).kept(100, 16).heardWords(101, 118).kept(119, 3), 1.5, true},
        {"17 frames at 1.5 s", Gap(400).kept(100, 16).heardWords(101, 117).kept(118, 3), 1.5, false},
        // At 0.5 s a gap of 6 frames is looked at, but the 0.5 s of speech it needs take 7 blocks.
        {"7 frames at 0.5 s", Gap(400).kept(100, 16).heardWords(101, 107).kept(108, 3), 0.5, true},
        {"5 frames at 0.5 s", Gap(400).kept(100, 16).heardWords(101, 105).kept(106, 3), 0.5, false},
        // Speech-like audio must fill more than 0.48 s of the gap: seven 80 ms blocks.
        {"six loud blocks", Gap(400).kept(100, 16).heardWords(110, 115).kept(140, 3), 1.5, false},
        {"seven loud blocks", Gap(400).kept(100, 16).heardWords(110, 116).kept(140, 3), 1.5, true},
    };
    for (const Case& c : cases) {
        LongAudioRecognizer recognizer;
        repaired(c.gap.processor(), recognizer, c.gap.merged, c.minGapSeconds);
        EXPECT_EQ(recognizer.models.preprocessorCalls() > 0, c.tried) << c.name;
    }
}

TEST(SeamRepairTest, AGapStartingAtALongTokenEndsWhereTheTokenDoes) {
    // A token lasting 20 frames at frame 100 leaves a gap from frame 120 to 140: what was heard under the
    // token (frames 102 to 118) is not inserted, what follows it is.
    Gap gap(400);
    gap.heardWords(102, 118).heardWords(122, 136, 2);
    gap.merged = {{16, 100, 0.9f, 20}, {3, 140, 0.9f, 1}};
    LongAudioRecognizer recognizer;
    EXPECT_EQ(tokenFrames(repaired(gap.processor(), recognizer, gap.merged)),
              (Frames{100, 122, 124, 126, 128, 130, 132, 134, 136, 140}));
}

TEST(SeamRepairTest, AGapOfWordContinuationsIsLeftAloneAfterBothCandidates) {
    // Only "s" pieces in the gap from frame 50 to 100: neither the window from the gap's start
    // (64000 to 303360) nor the centred one (which would start at -23680 and starts at 0) inserts any.
    Gap gap(400);
    gap.kept(10, 16).kept(49, 2).kept(100, 3);
    for (std::int64_t frame = 60; frame <= 90; frame += 3)
        gap.heard(frame, 6);
    LongAudioRecognizer recognizer;
    EXPECT_EQ(repaired(gap.processor(), recognizer, gap.merged), gap.merged);
    EXPECT_EQ(recognizer.models.audioLengths(), (std::vector<std::int64_t>{239360, 239360}));
    // Only the centred window, from frame 0, heard the word at frame 10.
    const auto fed = recognizer.models.decoderTargets();
    EXPECT_EQ(std::count(fed.begin(), fed.end(), 16), 1);
}

TEST(SeamRepairTest, DecodedNeighboursOfTheGapAreNotInsertedAgain) {
    struct Case {
        const char* name;
        Gap gap;
        Frames expected;
    };
    const std::vector<Case> cases{
        // "The" 3 frames after "the", and "dog" 4 frames before "dog": the neighbours decoded again.
        {"repeats within 6 frames",
         Gap(400).kept(100, 1).heard(103, 16).heardWords(110, 140, 3).heard(146, 9).kept(150, 9),
         {100, 110, 113, 116, 119, 122, 125, 128, 131, 134, 137, 140, 150}},
        // The anchor moves over the full stop to "dog".
        {"anchor before punctuation",
         Gap(400).kept(99, 9).kept(100, 10).heard(104, 9).heardWords(110, 128, 3).kept(150, 3),
         {99, 100, 110, 113, 116, 119, 122, 125, 128, 150}},
        // 7 frames apart is a word of its own.
        {"a repeat 7 frames later",
         Gap(400).kept(100, 1).heard(108, 1).heardWords(111, 129, 3).kept(150, 3),
         {100, 108, 111, 114, 117, 120, 123, 126, 129, 150}},
    };
    for (const Case& c : cases) {
        LongAudioRecognizer recognizer;
        EXPECT_EQ(tokenFrames(repaired(c.gap.processor(), recognizer, c.gap.merged)), c.expected) << c.name;
    }
}

TEST(SeamRepairTest, AtMost32GapsAreTriedPerCall) {
    // 40 gaps of 25 frames, each with seven words in it.
    Gap gap(40 * 30 + 10);
    for (std::int64_t g = 0; g < 40; ++g) {
        const std::int64_t start = 5 + g * 30;
        gap.kept(start, 16).heardWords(start + 3, start + 21, 3);
    }
    gap.kept(40 * 30 + 5, 3);
    LongAudioRecognizer recognizer;
    const Tokens result = repaired(gap.processor(), recognizer, gap.merged);
    EXPECT_EQ(recognizer.models.preprocessorCalls(), 32u);
    EXPECT_EQ(result.size(), gap.merged.size() + 32 * 7);
}

TEST(SeamRepairTest, TheSpeechThresholdFollowsTheRecordingsLoudBlocks) {
    struct Case {
        const char* name;
        std::vector<float> blockLevels;
        float expected;
    };
    const std::vector<Case> cases{
        {"exact silence", {0, 0, 0}, 0.008f},
        {"75th percentile 0.01", {0, 0.002f, 0.01f, 0.01f, 0.01f}, 0.003f},
        {"75th percentile 0.001", {0.001f, 0.001f, 0.0001f}, 0.0005f},
        {"loud", {1.0f, 1.0f}, 0.008f},
    };
    for (const Case& c : cases) {
        std::vector<float> samples;
        for (float level : c.blockLevels)
            samples.insert(samples.end(), 1280, level);
        // A last, partial block plays no part.
        samples.insert(samples.end(), 1000, 0.5f);
        const ChunkProcessor processor(std::make_shared<sonqua::ArrayAudioSampleSource>(samples));
        EXPECT_NEAR(processor.adaptiveSpeechRmsThreshold(), c.expected, 1e-7) << c.name;
    }
}

TEST(SeamRepairTest, SpeechLikeSecondsCountWholeLoudBlocks) {
    std::vector<float> samples(10 * 1280, 0.0f);
    std::fill(samples.begin() + 1280, samples.begin() + 5 * 1280, 0.1f);
    const ChunkProcessor processor(std::make_shared<sonqua::ArrayAudioSampleSource>(samples));
    EXPECT_DOUBLE_EQ(processor.speechLikeSeconds(0, 10 * 1280, 0.05f), 4 * 0.08);
    // Only blocks that end by `to` count, and only above the threshold.
    EXPECT_DOUBLE_EQ(processor.speechLikeSeconds(0, 5 * 1280 - 1, 0.05f), 3 * 0.08);
    EXPECT_DOUBLE_EQ(processor.speechLikeSeconds(0, 10 * 1280, 0.2f), 0);
}

} // namespace
