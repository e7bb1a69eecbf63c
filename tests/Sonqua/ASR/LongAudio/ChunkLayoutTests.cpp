#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"

namespace sonqua {
namespace {

using Decision = ChunkStartDecision;
using Decisions = std::vector<Decision>;
using Layout = ChunkProcessor::ChunkLayout;

constexpr std::int64_t frame = 1280;
constexpr std::int64_t window = 239360;
constexpr std::int64_t stride = 207360;

// A recording of constant loudness (energy 0.01) with silent stretches.
struct Recording {
    std::vector<float> samples;

    Recording(std::int64_t length, float level) : samples(static_cast<std::size_t>(length), level) {}
    Recording& silence(std::int64_t begin, std::int64_t end) {
        std::fill(samples.begin() + begin, samples.begin() + end, 0.0f);
        return *this;
    }
    Recording& level(std::int64_t begin, std::int64_t end, float value) {
        std::fill(samples.begin() + begin, samples.begin() + end, value);
        return *this;
    }
    // Silence over the 160 ms a candidate start's energy is measured on.
    Recording& quietAt(std::int64_t candidate) { return silence(candidate - frame, candidate + frame); }

    ChunkProcessor processor(std::int64_t noMelWarmupPrefixFrames = 0) const {
        return ChunkProcessor(std::make_shared<ArrayAudioSampleSource>(samples), 2.0, 1280,
                              noMelWarmupPrefixFrames);
    }
};

TEST(ChunkLayoutTest, WindowSizesPerModel) {
    struct Case {
        bool melChunkContext;
        std::optional<AsrModelVersion> version;
        std::int64_t warmupFrames;
        Layout expected;
    };
    const std::vector<Case> cases{
        {false, AsrModelVersion::ultra, 0, {239360, 207360, 0, 0}},
        {true, AsrModelVersion::ultra, 0, {238080, 206080, 1280, 0}},
        {false, AsrModelVersion::v2, 0, {239360, 207360, 0, 0}},
        // Warm-up prefixes only for the v3 family without mel-chunk context.
        {false, AsrModelVersion::v3, 5, {239360, 207360, 0, 6400}},
        {false, AsrModelVersion::redux, 5, {239360, 207360, 0, 6400}},
        {true, AsrModelVersion::v3, 5, {238080, 206080, 1280, 0}},
        {false, AsrModelVersion::tdtJa, 5, {239360, 207360, 0, 0}},
        {false, std::nullopt, 5, {239360, 207360, 0, 0}},
    };
    for (const Case& c : cases) {
        const auto processor = Recording(10, 0).processor(c.warmupFrames);
        EXPECT_EQ(processor.chunkLayout(c.melChunkContext, c.version), c.expected)
            << c.melChunkContext << " " << (c.version ? c.version->name() : "none") << " " << c.warmupFrames;
    }
}

TEST(ChunkLayoutTest, TheStrideLeavesTheOverlapButAtMostHalfAWindow) {
    struct Case {
        double overlapSeconds;
        std::int64_t chunkSamples;
        std::int64_t expected;
    };
    const std::vector<Case> cases{
        {2.0, 239360, 207360},  {10.0, 239360, 120320}, // half the window, 119680, floored to 93 frames
        {2.0, 2000, 1280},                              // never below one frame
        {2.0, 1280, 1280},      {0.0, 239360, 239360},
        {0.05, 239360, 239360}, // 800 samples is less than a frame
    };
    const std::vector<float> samples(10, 0.0f);
    for (const Case& c : cases) {
        const ChunkProcessor processor(std::make_shared<ArrayAudioSampleSource>(samples), c.overlapSeconds);
        EXPECT_EQ(processor.strideSamples(c.chunkSamples), c.expected)
            << c.overlapSeconds << " " << c.chunkSamples;
    }
}

TEST(ChunkLayoutTest, AnOverlapThatCannotBecomeSamplesIsRefused) {
    const auto source = std::make_shared<ArrayAudioSampleSource>(std::vector<float>(10));
    for (double overlap : {std::nan(""), std::numeric_limits<double>::infinity(), 1e300})
        EXPECT_THROW(ChunkProcessor(source, overlap), std::invalid_argument) << overlap;
    EXPECT_THROW(ChunkProcessor(nullptr), std::invalid_argument);
}

TEST(ChunkLayoutTest, RegularStartsAreTheMultiplesOfTheStrideBelowTheEnd) {
    EXPECT_EQ(Recording(500000, 0.1f).processor().regularChunkStarts(stride),
              (Decisions{{0, false}, {207360, false}, {414720, false}}));
    EXPECT_EQ(Recording(414720, 0.1f).processor().regularChunkStarts(stride),
              (Decisions{{0, false}, {207360, false}}));
}

TEST(ChunkLayoutTest, ARecordingNoLongerThanTheStrideHasOneWindowFromBothPlanners) {
    for (std::int64_t length : {std::int64_t{0}, std::int64_t{1000}, stride}) {
        const auto processor = Recording(length, 0.1f).processor();
        EXPECT_EQ(processor.regularChunkStarts(stride), (Decisions{{0, false}})) << length;
        EXPECT_EQ(processor.silenceAlignedChunkStarts(window, stride, true), (Decisions{{0, false}}))
            << length;
    }
}

// One boundary (nominal start 207360, frame 162) in recordings of 400000 samples.
TEST(ChunkLayoutTest, SilenceAlignedStartsMoveToTheQuietestNearbyFrame) {
    constexpr std::int64_t length = 400000;
    struct Case {
        const char* name;
        Recording recording;
        bool canUseWarmupPrefix;
        Decision expected;
    };
    const std::vector<Case> cases{
        // Energies all 0 (median 0): the earliest candidate of the wide search, frame 112.
        {"digital silence", Recording(length, 0), true, {112 * frame, false}},
        // Equal energies everywhere are not quiet, not even in the narrow search: the nominal start.
        {"uniform speech", Recording(length, 0.1f), true, {stride, false}},
        {"one pause", Recording(length, 0.1f).quietAt(140 * frame), false, {140 * frame, false}},
        {"two equal pauses",
         Recording(length, 0.1f).quietAt(180 * frame).quietAt(150 * frame),
         false,
         {150 * frame, false}},
        // The wide search finds nothing quiet enough (5 % of its median); the narrow one (±6 frames)
        // accepts a dip to 30 % of its median.
        {"a dip near the nominal start",
         Recording(length, 0.1f).level(165 * frame - frame, 165 * frame + frame, 0.05f),
         false,
         {165 * frame, false}},
        {"a dip further away",
         Recording(length, 0.1f).level(140 * frame - frame, 140 * frame + frame, 0.05f),
         false,
         {stride, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.recording.processor().silenceAlignedChunkStarts(window, stride, c.canUseWarmupPrefix),
                  (Decisions{{0, false}, c.expected}))
            << c.name;
    }
}

TEST(ChunkLayoutTest, AQuietStartNextToSpeechAsksForAWarmUpPrefixUnlessSpeechSurroundsIt) {
    constexpr std::int64_t length = 600000;
    const std::int64_t pause = 150 * frame;
    const std::int64_t tail = pause + window - 6 * frame; // six frames before the end of its window
    struct Case {
        const char* name;
        Recording recording;
        bool canUseWarmupPrefix;
        Decision expected;
    };
    const std::vector<Case> cases{
        {"without warm-up prefixes", Recording(length, 0.1f).quietAt(pause), false, {pause, false}},
        // The pause is 80 ms long on each side, so speech follows within 200 ms; with speech both
        // at the nominal start and at the end of the moved window, the nominal start is kept.
        {"short pause in speech", Recording(length, 0.1f).quietAt(pause), true, {stride, false}},
        {"quiet window end", Recording(length, 0.1f).quietAt(pause).quietAt(tail), true, {pause, true}},
        // 200 ms of quiet after the start: no prefix needed.
        {"long pause", Recording(length, 0.1f).silence(pause - frame, pause + 4000), true, {pause, false}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.recording.processor().silenceAlignedChunkStarts(window, stride, c.canUseWarmupPrefix)[1],
                  c.expected)
            << c.name;
    }
}

TEST(ChunkLayoutTest, AQuietStartCloseToTheEndAsksForAWarmUpPrefix) {
    // Quiet only in the last 200 ms: the walk reaches the end of the recording before 200 ms of quiet.
    const std::int64_t length = 120 * frame + 640;
    const Recording recording = Recording(length, 0.1f).silence(length - 3200, length);
    EXPECT_EQ(recording.processor().silenceAlignedChunkStarts(window, 100000, true),
              (Decisions{{0, false}, {119 * frame, true}}));
}

TEST(ChunkLayoutTest, WithoutRoomForACandidateTheStartIsThePreviousOnePlusTheStride) {
    // A window of six frames leaves no start that keeps 480 ms of overlap.
    EXPECT_EQ(Recording(20000, 0.1f).processor().silenceAlignedChunkStarts(7680, 5120, false),
              (Decisions{{0, false}, {5120, false}, {10240, false}, {15360, false}}));
}

TEST(ChunkLayoutTest, EveryNominalStartGetsOneDecisionAndOverlapIsKept) {
    // Pauses every 3.2 s over two minutes. Each start moves to a pause, unless the earliest pause near
    // its nominal start would leave less than 480 ms of overlap with the previous window: then it
    // takes the latest start that keeps it.
    Recording recording(120 * 16000, 0.1f);
    const std::int64_t every = 40 * frame;
    for (std::int64_t pause = every; pause + frame < 120 * 16000; pause += every)
        recording.quietAt(pause);
    const Decisions starts = recording.processor().silenceAlignedChunkStarts(window, stride, false);
    ASSERT_EQ(starts.size(), 10u); // one per multiple of the stride below the end, plus the first
    int atPauses = 0;
    for (std::size_t i = 1; i < starts.size(); ++i) {
        const std::int64_t latest = starts[i - 1].start + window - 6 * frame;
        EXPECT_GT(starts[i].start, starts[i - 1].start) << i;
        EXPECT_LE(starts[i].start, latest) << i;
        EXPECT_TRUE(starts[i].start % every == 0 || starts[i].start == latest) << i;
        atPauses += starts[i].start % every == 0;
    }
    EXPECT_GE(atPauses, 5);
}

TEST(ChunkLayoutTest, SpeechEndsAtTheLastBlockThatHoldsSpeech) {
    constexpr std::int64_t length = 240000;
    EXPECT_EQ(Recording(length, 0).processor().speechEndSamples(), length);
    EXPECT_EQ(Recording(length, 0).level(length - 100, length, 0.1f).processor().speechEndSamples(), length);
    // Speech stops 5 s before the end; blocks are counted from the end, so the one holding the last
    // speech is [159360, 160640).
    EXPECT_EQ(Recording(length, 0).level(0, 160000, 0.1f).processor().speechEndSamples(), 160640);
    // Below the level of speech (RMS 0.0005) counts as silence.
    EXPECT_EQ(Recording(256000, 0.0004f).level(0, 1280, 0.1f).processor().speechEndSamples(), 1280);
    EXPECT_EQ(Recording(0, 0).processor().speechEndSamples(), 0);
}

} // namespace
} // namespace sonqua
