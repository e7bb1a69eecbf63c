#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/LongAudio/WindowInference.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "tests/Sonqua/ASR/LongAudio/LongAudioScript.h"

namespace {

using sonqua::AsrManager;
using sonqua::ChunkProcessor;
using sonqua::DecodedToken;
using tamsel::testing::LongAudioRecognizer;
using tamsel::testing::ScriptedTdtSignal;
using tamsel::testing::tokenFrames;
using tamsel::testing::tokenIds;
using Frames = std::vector<std::int64_t>;

Frames range(std::int64_t first, std::int64_t last, std::int64_t step = 1) {
    Frames result;
    for (std::int64_t f = first; f <= last; f += step)
        result.push_back(f);
    return result;
}

// Counts reads, to show that a step read nothing.
struct CountingSource : sonqua::AudioSampleSource {
    explicit CountingSource(std::vector<float> samples) : inner(std::move(samples)) {}
    std::int64_t sampleCount() const override { return inner.sampleCount(); }
    void copySamples(std::span<float> into, std::int64_t offset, std::int64_t count) const override {
        ++reads;
        inner.copySamples(into, offset, count);
    }
    sonqua::ArrayAudioSampleSource inner;
    mutable std::atomic<int> reads{0};
};

TEST(ChunkDecodingTest, HypothesesBecomeTokensOnlyWhenTheyHoldAlignedTokens) {
    AsrManager::InferenceResult result;
    result.encoderSequenceLength = 10;
    result.hypothesis.suppressedTokens = {5};
    result.hypothesis.suppressedTimestamps = {1};
    EXPECT_EQ(sonqua::WindowInference::tokens(result), std::vector<DecodedToken>{});

    result.hypothesis.ySequence = {1, 2, 3};
    result.hypothesis.timestamps = {4, 5, 6};
    result.hypothesis.tokenConfidences = {0.5f, 0.6f, 0.7f};
    result.hypothesis.tokenDurations = {1, 2};
    // Durations that do not line up become 0.
    EXPECT_EQ(sonqua::WindowInference::tokens(result),
              (std::vector<DecodedToken>{{1, 4, 0.5f, 0}, {2, 5, 0.6f, 0}, {3, 6, 0.7f, 0}}));
    result.hypothesis.tokenDurations = {1, 2, 3};
    EXPECT_EQ(sonqua::WindowInference::tokens(result),
              (std::vector<DecodedToken>{{1, 4, 0.5f, 1}, {2, 5, 0.6f, 2}, {3, 6, 0.7f, 3}}));

    result.hypothesis.timestamps = {4, 5};
    EXPECT_EQ(sonqua::WindowInference::tokens(result), std::nullopt);

    result.encoderSequenceLength = 0;
    EXPECT_EQ(sonqua::WindowInference::tokens(result), std::vector<DecodedToken>{});
}

TEST(ChunkDecodingTest, AWindowTaskWithoutSamplesRunsNoModel) {
    LongAudioRecognizer recognizer;
    ChunkProcessor::WindowTask task;
    task.index = 3;
    task.workerIndex = 2;
    EXPECT_EQ(ChunkProcessor::decodeWindow(task, recognizer.manager), (ChunkProcessor::TaskResult{3, {}, 2}));
    EXPECT_EQ(recognizer.models.preprocessorCalls(), 0u);
}

TEST(ChunkDecodingTest, AWindowTaskPlacesItsTokensOnTheRecordingsFrames) {
    LongAudioRecognizer recognizer;
    ScriptedTdtSignal signal(100 * 1280);
    for (std::int64_t frame = 2; frame < 98; frame += 4)
        signal.token(frame, 3);
    ChunkProcessor::WindowTask task;
    task.samples = signal.samples();
    task.chunkStart = 1000 * 1280;
    task.isLastChunk = true;
    task.index = 1;
    task.workerIndex = 0;
    const auto own = ChunkProcessor::decodeWindow(task, recognizer.manager);
    EXPECT_EQ(tokenFrames(own.tokens), range(1002, 1094, 4));
    EXPECT_EQ(recognizer.models.audioLengths(), (std::vector<std::int64_t>{100 * 1280}));

    // Mel context: the first frames are skipped and the rest counted from the window's own start.
    task.contextSamples = 2560;
    EXPECT_EQ(tokenFrames(ChunkProcessor::decodeWindow(task, recognizer.manager).tokens),
              range(1002, 1094, 4));

    // A warm-up prefix: decoding starts at the prefix, tokens before the window's own frames are held back.
    task.contextSamples = 0;
    task.emitAfter = 1050;
    EXPECT_EQ(tokenFrames(ChunkProcessor::decodeWindow(task, recognizer.manager).tokens),
              range(1050, 1094, 4));
}

struct OneChunkCase {
    const char* name;
    std::int64_t speechEnd;
    std::int64_t chunkStart;
    std::int64_t warmup;
    std::vector<std::int64_t> audioLengths;
    Frames tokens;
};

TEST(ChunkDecodingTest, OneChunkPlacesItsWindowItself) {
    // 500000 samples (frames 0 to 390) with a token every other frame from frame 100 on; the window is
    // 239360 samples.
    ScriptedTdtSignal signal(500000);
    for (std::int64_t frame = 100; frame <= 390; frame += 2)
        signal.token(frame, 3);
    const std::vector<OneChunkCase> cases{
        // The last window reaches back 153600 samples to span a whole window: 238880 samples read from
        // sample 261120 (frame 204), tokens emitted from its own start, frame 324, to the final frame.
        {"last window", 500000, 414720, 0, {238880}, range(324, 390, 2)},
        // The speech ends at 480000: the window ends there, reaching back 174080 samples, and as it covers
        // the rest of the speech it is decoded as the last one, so the token in its final frame is kept.
        {"speech ends early", 480000, 414720, 0, {239360}, range(324, 374, 2)},
        // Never extended backwards; a token whose advance reaches the end of a window that is not the
        // last is left to the next window.
        {"first window", 500000, 0, 0, {239360}, range(100, 184, 2)},
        {"an asked-for warm-up", 500000, 256000, 12800, {239360}, range(200, 374, 2)},
    };
    for (const OneChunkCase& c : cases) {
        LongAudioRecognizer recognizer;
        const ChunkProcessor processor(std::make_shared<sonqua::ArrayAudioSampleSource>(signal.samples()));
        const auto tokens = processor.decodeOneChunk(c.chunkStart, 239360, c.warmup, c.speechEnd,
                                                     recognizer.manager, 2, 240000, std::nullopt);
        EXPECT_EQ(recognizer.models.audioLengths(), c.audioLengths) << c.name;
        EXPECT_EQ(tokenFrames(tokens), c.tokens) << c.name;
    }
}

TEST(ChunkDecodingTest, OneChunkAtOrPastTheEndReadsNothing) {
    LongAudioRecognizer recognizer;
    auto source = std::make_shared<CountingSource>(std::vector<float>(300000, 0.0f));
    const ChunkProcessor processor(source);
    for (std::int64_t start : {300000, 400000})
        EXPECT_TRUE(
            processor.decodeOneChunk(start, 239360, 0, 300000, recognizer.manager, 2, 240000, std::nullopt)
                .empty());
    // Speech ended before the window starts.
    EXPECT_TRUE(
        processor.decodeOneChunk(250000, 239360, 0, 200000, recognizer.manager, 2, 240000, std::nullopt)
            .empty());
    EXPECT_EQ(source->reads, 0);
    EXPECT_EQ(recognizer.models.preprocessorCalls(), 0u);
}

} // namespace
