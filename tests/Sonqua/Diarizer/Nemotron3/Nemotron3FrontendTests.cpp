/*
 * Checks how mel features are cut into model chunks, first from a finished feature array and then
 * from audio arriving in pieces. Both sources hand out fixed-size chunks with a valid length and a
 * right context offset, and advance by the core alone, so neighbouring chunks overlap. The
 * streaming path is compared with a single spectrogram pass over the same samples. Its caller
 * appends audio, drains nextChunk(false), and passes true once the input has ended.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StreamingFrontend.h"

#include <cmath>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3FeatureLoader.h"

namespace sonqua {
namespace {

// A sine plus a small ramp of period 7 makes neighbouring frames differ, so a shifted or repeated
// frame would show in the comparison.
std::vector<float> frontendTone(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = 0.3f * std::sin(static_cast<float>(i) * 0.05f) + 0.01f * static_cast<float>(i % 7);
    }
    return samples;
}

TEST(Nemotron3FeatureLoaderTest, SixtySecondsOfFeaturesGiveThreeOfflineChunks) {
    const std::vector<float> features(6001 * 128, 1.0f);
    Nemotron3FeatureLoader loader(Nemotron3Config::offline(), features, 6001, 6001);
    struct ExpectedChunk {
        std::int64_t coreStart;
        std::int64_t length;
        std::int64_t rightOffset;
    };
    // Starts advance by 340 * 8 = 2720. The last chunk has 6001 - 5440 = 561 frames, fewer than a
    // core, so no right context is left and its offset is 0.
    for (const ExpectedChunk& expected :
         {ExpectedChunk{0, 3040, 320}, ExpectedChunk{2720, 3040, 320}, ExpectedChunk{5440, 561, 0}}) {
        EXPECT_EQ(loader.startFeat, expected.coreStart);
        const auto chunk = loader.next();
        ASSERT_TRUE(chunk);
        EXPECT_EQ(chunk->length, expected.length);
        EXPECT_EQ(chunk->leftOffset, 0);
        EXPECT_EQ(chunk->rightOffset, expected.rightOffset);
        ASSERT_EQ(chunk->features.size(), 3040u * 128u);
        // The input is all ones, so the switch from 1 to 0 marks exactly where valid frames end
        // and zero padding begins.
        EXPECT_EQ(chunk->features[static_cast<std::size_t>(expected.length * 128 - 1)], 1.0f);
        if (expected.length < 3040) {
            EXPECT_EQ(chunk->features[static_cast<std::size_t>(expected.length * 128)], 0.0f);
        }
    }
    // The start is clamped to the feature count; 5440 + 2720 would be 8160.
    EXPECT_EQ(loader.startFeat, 6001);
    EXPECT_FALSE(loader.next());

    Nemotron3FeatureLoader empty(Nemotron3Config::offline(), {}, 0, 0);
    EXPECT_FALSE(empty.next());
}

TEST(Nemotron3StreamingFrontendTest, AFinalStreamGivesTheWholeRecordingsFrames) {
    const std::vector<float> samples = frontendTone(16000);
    AudioMelSpectrogram whole = makeNemotron3MelSpectrogram(0.97f);
    const auto expected = whole.computeFlatTransposed(samples, 0, AudioMelSpectrogram::PaddingMode::center);
    ASSERT_EQ(expected.melLength, 101);

    Nemotron3StreamingFrontend frontend(Nemotron3Config::offline());
    // 7001 is no multiple of the 160-sample hop, so the second append must continue in the middle
    // of a hop.
    frontend.append(std::span(samples).first(7001));
    EXPECT_FALSE(frontend.nextChunk(false));
    frontend.append(std::span(samples).subspan(7001));
    // Not final: only frames whose 512 samples have all arrived, and too few for a chunk.
    EXPECT_FALSE(frontend.nextChunk(false));
    // Frame k is centred on sample 160 * k and reaches 256 samples further. Frame 98 ends at
    // 15936, within the 16000 samples; frame 99 would need 16096 and has to wait for the end.
    EXPECT_EQ(frontend.melFramesComputed, 99);

    const auto chunk = frontend.nextChunk(true);
    ASSERT_TRUE(chunk);
    // The final call pads the end and adds the last two frames.
    EXPECT_EQ(frontend.melFramesComputed, 101);
    EXPECT_EQ(chunk->length, 101);
    EXPECT_EQ(chunk->rightOffset, 0);
    // Exact equality: streaming may not change a single value. The rest of the chunk is padding
    // and is left out.
    EXPECT_EQ(std::vector<float>(chunk->features.begin(), chunk->features.begin() + 101 * 128),
              std::vector<float>(expected.mel.begin(), expected.mel.begin() + 101 * 128));
    EXPECT_FALSE(frontend.nextChunk(true));

    frontend.reset();
    EXPECT_EQ(frontend.samplesReceived, 0);
    EXPECT_EQ(frontend.melFramesComputed, 0);
    EXPECT_FALSE(frontend.nextChunk(true));
}

TEST(Nemotron3StreamingFrontendTest, ChunksComeOnceCoreAndRightContextArriveAndMemoryStaysBounded) {
    const Nemotron3Config& config = Nemotron3Config::fast();
    const std::vector<float> samples = frontendTone(48000);
    AudioMelSpectrogram whole = makeNemotron3MelSpectrogram(0.97f);
    const auto expected = whole.computeFlatTransposed(samples, 0, AudioMelSpectrogram::PaddingMode::center);

    Nemotron3StreamingFrontend frontend(config);
    std::int64_t coreStart = 0;
    for (std::size_t at = 0; at < samples.size(); at += 1000) {
        frontend.append(std::span(samples).subspan(at, 1000));
        // Draining after an append is what keeps the caches small. A chunk needs (9 + 4) * 8 = 104
        // frames, and taking it moves on by 72.
        while (const auto chunk = frontend.nextChunk(false)) {
            EXPECT_EQ(chunk->rightOffset, 32);
            EXPECT_EQ(chunk->length, 104);
            EXPECT_EQ(chunk->features[5], expected.mel[static_cast<std::size_t>(coreStart * 128 + 5)]);
            coreStart += 72;
        }
        // Less than one 512-sample window may remain besides the newest piece, and less than one
        // chunk of mel frames.
        EXPECT_LT(frontend.audio.size(), 1000u + 512u);
        EXPECT_LT(frontend.melCache.size(), 104u * 128u);
    }
    EXPECT_GT(coreStart, 0);
    // The rest, final: the frames up to the whole count, values as in one pass.
    std::int64_t frames = coreStart;
    // Three chunks came earlier, so this starts at frame 216 of 301. The first chunk has 85 valid
    // frames and counts 72, the second has the remaining 13.
    while (const auto chunk = frontend.nextChunk(true)) {
        EXPECT_EQ(chunk->features[0], expected.mel[static_cast<std::size_t>(frames * 128)]);
        frames += std::min<std::int64_t>(72, chunk->length);
    }
    EXPECT_EQ(frames, expected.melLength);
}

} // namespace
} // namespace sonqua
