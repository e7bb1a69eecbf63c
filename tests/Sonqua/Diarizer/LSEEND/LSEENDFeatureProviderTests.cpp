#include "Sonqua/Diarizer/LSEEND/LSEENDFeatureProvider.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/LSEEND/LSEENDError.h"

namespace sonqua {
namespace {

// 8 kHz, 200-sample windows every 80 samples, 8 bands; chunks of 10 frames of 2 mel frames, 3 frames
// of mel context, a delay of 3: 1600 samples per chunk, windows of 25 mel frames.
LSEENDMetadata frontEndMetadata() {
    LSEENDMetadata m;
    m.chunkSize = 10;
    m.frameDurationSeconds = 0.02f;
    m.maxSpeakers = 4;
    m.sampleRate = 8000;
    m.maxNspks = 4;
    m.hopLength = 80;
    m.winLength = 200;
    m.nMels = 8;
    m.contextSize = 3;
    m.subsampling = 2;
    m.convDelay = 3;
    m.nUnits = 8;
    m.nHeads = 2;
    m.encNLayers = 2;
    m.decNLayers = 1;
    m.convKernelSize = 3;
    return m;
}

// A rising tone, so consecutive mel frames differ.
std::vector<float> frontEndTone(std::size_t count, std::size_t offset = 0) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        const double t = static_cast<double>(i + offset) / 8000;
        samples[i] = static_cast<float>(0.5 * std::sin(2 * std::numbers::pi * (300 + 2000 * t) * t));
    }
    return samples;
}

std::vector<float> arrayValues(const platform::MultiArray& array) {
    std::vector<float> values(array.count());
    for (std::size_t i = 0; i < values.size(); ++i) {
        values[i] = static_cast<float>(array.number(i));
    }
    return values;
}

// The two mel frames of window position `frame`.
std::vector<float> melFrame(const LSEENDInput& input, std::size_t frame) {
    const auto values = arrayValues(*input.melFeatures());
    return {values.begin() + static_cast<std::ptrdiff_t>(frame * 8),
            values.begin() + static_cast<std::ptrdiff_t>(frame * 8 + 8)};
}

TEST(LSEENDFeatureProviderTest, ChunksCarryContextMaskAndWarmUp) {
    LSEENDFeatureProvider frontEnd(frontEndMetadata());
    EXPECT_EQ(frontEnd.flushSampleCount(), 848u);
    // The first audio chunk needs its right context too: 1600 samples are not enough for two.
    frontEnd.enqueueAudio(frontEndTone(3247), std::nullopt, true);
    EXPECT_EQ(frontEnd.readyChunks(), 0u);
    frontEnd.enqueueAudio(frontEndTone(1, 3247), std::nullopt, true);
    EXPECT_EQ(frontEnd.readyChunks(), 1u);

    const auto first = frontEnd.emitNextChunk();
    ASSERT_TRUE(first);
    EXPECT_EQ(arrayValues(*first->decoderMask()), (std::vector<float>{0, 0, 0, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(first->warmupFrames(), 3);
    // Left context of zeros, then the stream's first frame, which equals the running mean.
    EXPECT_EQ(melFrame(*first, 2), std::vector<float>(8, 0.0f));
    EXPECT_EQ(melFrame(*first, 3), std::vector<float>(8, 0.0f));
    EXPECT_NE(melFrame(*first, 4), std::vector<float>(8, 0.0f));
    EXPECT_FALSE(frontEnd.emitNextChunk());

    frontEnd.enqueueAudio(frontEndTone(1600, 3248), std::nullopt, true);
    const auto second = frontEnd.emitNextChunk();
    ASSERT_EQ(second, first);
    EXPECT_EQ(arrayValues(*second->decoderMask()), std::vector<float>(10, 1.0f));
    EXPECT_EQ(second->warmupFrames(), 0);

    frontEnd.reset();
    frontEnd.enqueueAudio(frontEndTone(3248), std::nullopt, true);
    const auto again = frontEnd.emitNextChunk();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->warmupFrames(), 3);
    EXPECT_EQ(melFrame(*again, 3), std::vector<float>(8, 0.0f));
}

TEST(LSEENDFeatureProviderTest, TheSilenceDrainCompletesWholeChunks) {
    LSEENDFeatureProvider frontEnd(frontEndMetadata());
    frontEnd.enqueueAudio(frontEndTone(1000), std::nullopt, false);
    frontEnd.drainRightContextWithSilence(false);
    EXPECT_EQ(frontEnd.readyChunks(), 0u);
    // 128 + 1000 + 848 samples, less the 176 of context, padded to two chunks: 40 mel frames.
    frontEnd.drainRightContextWithSilence(true);
    EXPECT_EQ(frontEnd.readyChunks(), 2u);
}

TEST(LSEENDFeatureProviderTest, TheModelRateNeedsNoResampling) {
    LSEENDFeatureProvider plain(frontEndMetadata());
    LSEENDFeatureProvider rated(frontEndMetadata());
    plain.enqueueAudio(frontEndTone(3248), std::nullopt, true);
    rated.enqueueAudio(frontEndTone(3248), 8000.0, true);
    EXPECT_EQ(arrayValues(*plain.emitNextChunk()->melFeatures()),
              arrayValues(*rated.emitNextChunk()->melFeatures()));

    LSEENDFeatureProvider resampled(frontEndMetadata());
    resampled.enqueueAudio({}, 16000.0, true);
    EXPECT_EQ(resampled.readyChunks(), 0u);
    resampled.enqueueAudio(std::vector<float>(16000, 0.1f), 16000.0, true);
    EXPECT_GE(resampled.readyChunks(), 3u);
}

TEST(LSEENDFeatureProviderTest, RollbackRestoresQueuesAndOptionallyTheState) {
    LSEENDFeatureProvider frontEnd(frontEndMetadata());
    frontEnd.enqueueAudio(frontEndTone(4848), std::nullopt, true);
    ASSERT_EQ(frontEnd.readyChunks(), 2u);
    auto input = frontEnd.emitNextChunk();
    const auto snapshot = frontEnd.takeSnapshot();
    const auto expected = arrayValues(*frontEnd.emitNextChunk()->melFeatures());
    input->state().encRetScale->setNumber(0, 5);
    EXPECT_EQ(snapshot.state.encRetScale->number(0), 0);

    frontEnd.rollback(snapshot, true);
    EXPECT_EQ(input->state().encRetScale->number(0), 5);
    EXPECT_EQ(arrayValues(*frontEnd.emitNextChunk()->melFeatures()), expected);
    EXPECT_EQ(input->warmupFrames(), 0);

    frontEnd.rollback(snapshot, false);
    EXPECT_EQ(input->state().encRetScale->number(0), 0);
    EXPECT_EQ(input->state().encRetScale, snapshot.state.encRetScale);
    EXPECT_EQ(frontEnd.readyChunks(), 1u);

    // A front end built from the snapshot starts there, on the snapshot's state.
    LSEENDFeatureProvider restored(frontEndMetadata(), snapshot);
    EXPECT_EQ(restored.readyChunks(), 1u);
    EXPECT_EQ(arrayValues(*restored.emitNextChunk()->melFeatures()), expected);
}

TEST(LSEENDFeatureProviderTest, AWindowThatDoesNotFitTheModelFails) {
    // More mel frames per model frame than the context covers: the queue's window (no right context)
    // is longer than the model's input.
    LSEENDMetadata metadata = frontEndMetadata();
    metadata.contextSize = 1;
    metadata.subsampling = 4;
    LSEENDFeatureProvider frontEnd(metadata);
    frontEnd.enqueueAudio(frontEndTone(3248), std::nullopt, true);
    ASSERT_EQ(frontEnd.readyChunks(), 1u);
    try {
        frontEnd.emitNextChunk();
        FAIL();
    } catch (const LSEENDError& error) {
        EXPECT_EQ(error.errorCase(), LSEENDError::invalidInputSize);
        EXPECT_EQ(error.message(), "Input size mismatch: new=328 expected=312");
    }
    // The window that failed is gone.
    EXPECT_EQ(frontEnd.readyChunks(), 0u);
}

} // namespace
} // namespace sonqua
