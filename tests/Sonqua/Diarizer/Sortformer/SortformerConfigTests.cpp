/*
 * Pins the numbers that the streaming diarizer is built on: the limits applied when a
 * configuration is constructed, the geometry of the presets, the buffers of a new streaming state,
 * the cutting of mel features into chunks and the texts of the errors. The configuration comes
 * first in that chain, since both the state and the feature loader are built from it. Lengths in
 * the configuration count model frames, while the loader works in mel frames, 8 to each model
 * frame. The loader is used by calling next() until it returns nothing, and each call moves its
 * position on by one core.
 */
#include "Sonqua/Shared/SortformerConfig.h"

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Sortformer/SortformerError.h"
#include "Sonqua/Diarizer/Sortformer/SortformerFeatureLoader.h"
#include "Sonqua/Diarizer/Sortformer/SortformerStreamingState.h"

namespace sonqua {
namespace {

using ModelNames::Sortformer::ModelPrecision;
using ModelNames::Sortformer::Variant;

// Exposes just the arguments that take part in clamping, so that a table row can vary them. The
// rest are fixed, and some of them, such as the 0.3 silence threshold and the debug flag, are read
// back later to show that they pass through unchanged.
SortformerConfig clampedConfig(int chunkLen, int fifoLen, int spkcacheLen, int updatePeriod,
                               int silenceFrames) {
    return SortformerConfig(Variant::fastV2, ModelPrecision::palettized, chunkLen, 1, 7, fifoLen, spkcacheLen,
                            updatePeriod, 0.3f, silenceFrames, 0.25f, 0.05f, 0.75f, 1.5f, 0.5f, true);
}

// Samples whose centred mel analysis gives exactly `frames` frames: (n + 112) / 160 + 1.
std::vector<float> audioForMelFrames(std::int64_t frames) {
    // For 200 frames this gives 31840 samples, and (31840 + 112) / 160 + 1 is 200 in integer
    // division. `frames` must be at least 1, because 0 would turn a negative count into a huge
    // size.
    std::vector<float> samples(static_cast<std::size_t>((frames - 1) * 160));
    for (std::size_t i = 0; i < samples.size(); ++i) {
        samples[i] = 0.2f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * double(i) / 16000));
    }
    return samples;
}

TEST(SortformerConfigTest, TheInitializerClampsChunkCacheAndUpdatePeriod) {
    struct Clamp {
        int chunkLen, fifoLen, spkcacheLen, updatePeriod, silenceFrames;
        int expectedChunkLen, expectedSpkcacheLen, expectedUpdatePeriod;
    };
    // The rows show three limits. The chunk is at least 1. The cache is at least (silence frames +
    // 1) × 4 speakers, so 3 gives 16 and 0 gives 4. The update period stays between the chunk
    // length and FIFO plus chunk, so with 40 and 6 a period of 500 becomes 46 and 2 becomes 6.
    const std::vector<Clamp> cases{
        {0, 40, 188, 31, 3, 1, 188, 31},
        {6, 40, 10, 31, 3, 6, 16, 31},
        {6, 40, 188, 500, 3, 6, 188, 46},
        {6, 40, 188, 2, 3, 6, 188, 6},
        // The period clamp uses the clamped chunk length.
        {0, 40, 188, 0, 3, 1, 188, 1},
        {6, 40, 0, 31, 0, 6, 4, 31},
    };
    for (const Clamp& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.chunkLen << " " << c.spkcacheLen << " " << c.updatePeriod);
        const SortformerConfig config =
            clampedConfig(c.chunkLen, c.fifoLen, c.spkcacheLen, c.updatePeriod, c.silenceFrames);
        EXPECT_EQ(config.chunkLen, c.expectedChunkLen);
        EXPECT_EQ(config.spkcacheLen, c.expectedSpkcacheLen);
        EXPECT_EQ(config.spkcacheUpdatePeriod, c.expectedUpdatePeriod);
    }
    // Everything else is stored as given, the model's own dimensions at their fixed values.
    const SortformerConfig config = clampedConfig(6, 40, 188, 31, 3);
    EXPECT_EQ(config.modelVariant, Variant::fastV2);
    EXPECT_EQ(config.precision, ModelPrecision::palettized);
    EXPECT_EQ(config.silenceThreshold, 0.3f);
    EXPECT_TRUE(config.debugMode);
    EXPECT_EQ(config.numSpeakers, 4);
    EXPECT_EQ(config.preEncoderDims, 512);
    EXPECT_EQ(config.melFeatures, 128);
    EXPECT_EQ(config.maxIndex, 99999);
    // A later assignment is not clamped.
    SortformerConfig assigned = config;
    // The limits belong to the constructor alone, so code that assigns a field afterwards has to
    // keep within them itself.
    assigned.chunkLen = 0;
    EXPECT_EQ(assigned.chunkLen, 0);
}

TEST(SortformerConfigTest, PresetsCarryTheirGeometryAndCompareByChunkFifoAndCache) {
    const SortformerConfig defaults = SortformerConfig::defaultConfig();
    EXPECT_EQ(defaults, SortformerConfig::fastV2_1());
    SortformerConfig fast = SortformerConfig::fastV2();
    EXPECT_EQ(fast.modelVariant, Variant::fastV2);
    // With the variant set alike, the two fast presets must compare equal, so no compared field
    // differs between them.
    fast.modelVariant = Variant::fastV2_1;
    EXPECT_EQ(fast, defaults);
    // One left, 6 core and 7 right frames make 14, times 8 mel frames is 112. The core alone is 6
    // × 8 = 48.
    EXPECT_EQ(defaults.chunkMelFrames(), 112);
    EXPECT_EQ(defaults.coreFrames(), 48);
    EXPECT_FLOAT_EQ(defaults.frameDurationSeconds(), 0.08f);
    EXPECT_EQ(SortformerConfig::balancedV2().spkcacheUpdatePeriod, 144);
    EXPECT_EQ(SortformerConfig::highContextV2_1().spkcacheUpdatePeriod, 340);
    EXPECT_EQ(SortformerConfig::highContextV2().chunkMelFrames(), 3048);
    EXPECT_EQ(SortformerConfig::efficientV2_1().chunkMelFrames(), 264);
    for (Variant variant : Variant::allCases()) {
        EXPECT_EQ(variant.defaultConfiguration().precision, ModelPrecision::fp16);
        EXPECT_EQ(variant.defaultConfiguration().spkcacheSilFramesPerSpk, 3);
    }

    // Compatibility looks past the model variant: the two fast presets work together although
    // their variants differ, while a preset of another geometry is refused.
    EXPECT_TRUE(SortformerConfig::fastV2().isCompatible(SortformerConfig::fastV2_1()));
    EXPECT_FALSE(SortformerConfig::fastV2().isCompatible(SortformerConfig::balancedV2()));
    EXPECT_FALSE(SortformerConfig::fastV2().isCompatible(SortformerConfig::efficientV2_1()));
}

TEST(SortformerConfigTest, AFreshStateIsEmptyWithRoomReservedAndCleanupEmptiesTheSilenceMeanToo) {
    const SortformerConfig config = SortformerConfig::defaultConfig();
    SortformerStreamingState state(config);
    EXPECT_TRUE(state.spkcache.empty());
    // The reserve covers the moment before trimming: the cache of 188 frames plus an update of 31,
    // and the FIFO of 40 plus a chunk of 6, each frame holding 512 values. Only a lower bound is
    // checked, as a vector may reserve more.
    EXPECT_GE(state.spkcache.capacity(), std::size_t{(188 + 31) * 512});
    EXPECT_GE(state.fifo.capacity(), std::size_t{(40 + 6) * 512});
    // A fresh mean is 512 zeros, not an empty vector; it is empty only after cleanup().
    EXPECT_EQ(state.meanSilenceEmbedding, std::vector<float>(512, 0.0f));
    EXPECT_FALSE(state.fifoPreds);
    EXPECT_FALSE(state.spkcachePreds);
    state.cleanup();
    EXPECT_TRUE(state.meanSilenceEmbedding.empty());

    // Frame counts are the number of values divided by 4 speakers, rounded down: 24 values are 6
    // frames, and 30 values are 7 with two left over.
    const StreamingUpdateResult result{std::vector<float>(24, 0.1f), std::vector<float>(30, 0.1f), 4};
    EXPECT_EQ(result.confirmedFrameCount(), 6u);
    EXPECT_EQ(result.tentativeFrameCount(), 7u);
}

TEST(SortformerConfigTest, TheLoaderCutsCoresWithLeftAndFullRightContext) {
    const SortformerConfig config = SortformerConfig::defaultConfig();
    // The first chunk needs a core of 48 and a right context of 56, so 104 frames; 100 give no
    // chunk at all.
    SortformerFeatureLoader tooShort(config, audioForMelFrames(100));
    EXPECT_EQ(tooShort.featLength(), 100);
    EXPECT_EQ(tooShort.numChunks(), 0);
    EXPECT_FALSE(tooShort.next());

    SortformerFeatureLoader loader(config, audioForMelFrames(200));
    ASSERT_EQ(loader.featLength(), 200);
    EXPECT_EQ(loader.numChunks(), 3);
    // The third core starts at 96 and needs 96 + 48 + 56 = 200 frames, exactly what there is. A
    // fourth would need 248. The first chunk has no left context because nothing precedes it.
    const std::vector<std::int64_t> cores{0, 48, 96};
    const std::vector<std::int64_t> lefts{0, 8, 8};
    for (std::size_t i = 0; i < cores.size(); ++i) {
        SCOPED_TRACE(i);
        const auto chunk = loader.next();
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->leftOffset, lefts[i]);
        EXPECT_EQ(chunk->rightOffset, 56);
        const std::int64_t frames = lefts[i] + 48 + 56;
        EXPECT_EQ(chunk->chunkLength, frames);
        ASSERT_EQ(chunk->chunkFeatures.size(), static_cast<std::size_t>(frames * 128));
        // The chunk is the loader's features from core start − left context on.
        const auto first = static_cast<std::size_t>((cores[i] - lefts[i]) * 128);
        // Features lie frame after frame with 128 values each, so comparing both ends of the chunk
        // shows that it starts and stops at the right frame.
        EXPECT_EQ(chunk->chunkFeatures.front(), loader.featSeq()[first]);
        EXPECT_EQ(chunk->chunkFeatures.back(), loader.featSeq()[first + chunk->chunkFeatures.size() - 1]);
        EXPECT_EQ(loader.endFeat(), cores[i] + 48);
    }
    EXPECT_FALSE(loader.next());
    EXPECT_EQ(loader.startFeat(), 144);

    // Without a right context a short final core is returned as well.
    SortformerConfig noLookAhead = config;
    noLookAhead.chunkRightContext = 0;
    SortformerFeatureLoader tail(noLookAhead, audioForMelFrames(100));
    std::vector<std::int64_t> lengths;
    while (const auto chunk = tail.next()) {
        lengths.push_back(chunk->chunkLength);
    }
    // The 100 frames split into cores of 48, 48 and 4. The later two carry 8 frames of left
    // context, which makes 56 and 12.
    EXPECT_EQ(lengths, (std::vector<std::int64_t>{48, 56, 12}));

    // Empty audio: one zero frame, nothing to chunk.
    SortformerFeatureLoader empty(config, {});
    EXPECT_EQ(empty.featLength(), 0);
    EXPECT_EQ(empty.featSeqLength(), 1);
    EXPECT_FALSE(empty.next());
}

TEST(SortformerConfigTest, ErrorsDescribeThemselvesWithTheirMessage) {
    // The last two cases take no message and have a fixed text; the others put the given message
    // after their own prefix.
    const std::vector<std::pair<SortformerError, std::string>> cases{
        {SortformerError::modelLoadFailedError("abc"), "Failed to load Sortformer model: abc"},
        {SortformerError::preprocessorFailedError("abc"), "Preprocessor failed: abc"},
        {SortformerError::inferenceFailedError("abc"), "Inference failed: abc"},
        {SortformerError::invalidStateError("abc"), "Invalid state: abc"},
        {SortformerError::configurationErrorError("abc"), "Configuration error: abc"},
        {SortformerError::insufficientChunkLengthError("abc"), "Insufficient chunk length: abc"},
        {SortformerError::insufficientPredsLengthError("abc"), "Insufficient preds length: abc"},
        {SortformerError::notInitializedError(),
         "Sortformer diarizer not initialized. Call initialize() first."},
        {SortformerError::invalidAudioDataError(), "Invalid audio data provided."},
    };
    for (const auto& [error, description] : cases) {
        EXPECT_EQ(error.errorDescription(), description);
    }
}

} // namespace
} // namespace sonqua
