/*
 * Pins the preset table and the sizes computed from it. A preset is looked up by name or taken
 * from its factory, and its encoder frames, mel frames, packed length and durations are then
 * compared with literal numbers. The model's array shapes depend on these sums, so a changed field
 * shows up here as a changed size. Name parsing and the constructor's defaults are checked
 * separately.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// One row of expected sizes for a preset. The config is held by reference, so the object a factory
// returns must outlive the table.
struct PresetDerived {
    const Nemotron3Config& config;
    int encFrames;
    int melFrames;
    int packed;
    double chunkSeconds;
    double latencySeconds;
};

TEST(Nemotron3ConfigTest, TheOfflinePresetHasTheMeetingGeometry) {
    const std::optional<Nemotron3Config> offline = Nemotron3Config::preset("offline");
    ASSERT_TRUE(offline);
    EXPECT_EQ(*offline, Nemotron3Config::offline());
    EXPECT_EQ(offline->chunkLen, 340);
    EXPECT_EQ(offline->chunkLeftContext, 0);
    EXPECT_EQ(offline->chunkRightContext, 40);
    EXPECT_EQ(offline->fifoLen, 40);
    EXPECT_EQ(offline->spkcacheLen, 264);
    EXPECT_EQ(offline->spkcacheUpdatePeriod, 300);
    EXPECT_EQ(offline->modelFileName, "Nemotron3Diarizer_offline.mlmodelc");
    EXPECT_FALSE(offline->splitGraph);
    EXPECT_EQ(offline->hubSubdirectory(), "monolithic/v2");
    // Core plus both contexts: 340 + 0 + 40 = 380 encoder frames. With 8 mel frames to an encoder
    // frame that makes 380 * 8 = 3040, and the packed length adds cache and FIFO: 264 + 40 + 380 =
    // 684.
    EXPECT_EQ(offline->chunkEncFrames(), 380);
    EXPECT_EQ(offline->chunkMelFrames(), 3040);
    EXPECT_EQ(offline->packedFrames(), 684);
    // An encoder frame lasts 0.08 s. The chunk duration counts the core, 340 * 0.08 = 27.2, while
    // latency also waits for the right context, 380 * 0.08 = 30.4.
    EXPECT_DOUBLE_EQ(offline->chunkSeconds(), 27.2);
    EXPECT_DOUBLE_EQ(offline->latencySeconds(), 30.4);
}

TEST(Nemotron3ConfigTest, TheStaticPresetsDeriveTheirSizes) {
    const std::vector<PresetDerived> presets{
        {Nemotron3Config::low(), 13, 104, 541, 0.72, 1.04},
        {Nemotron3Config::veryLow(), 8, 64, 536, 0.48, 0.64},
        {Nemotron3Config::ultraLow(), 4, 32, 532, 0.24, 0.32},
        {Nemotron3Config::fast(), 13, 104, 317, 0.72, 1.04},
        {Nemotron3Config::efficient(), 52, 416, 580, 3.84, 4.16},
        {Nemotron3Config::fast24(), 28, 224, 332, 1.92, 2.24},
        {Nemotron3Config::fast32(), 36, 288, 340, 2.56, 2.88},
        {Nemotron3Config::fast128(), 132, 1056, 436, 10.24, 10.56},
    };
    for (const PresetDerived& preset : presets) {
        SCOPED_TRACE(preset.config.modelFileName);
        EXPECT_EQ(preset.config.chunkEncFrames(), preset.encFrames);
        EXPECT_EQ(preset.config.chunkMelFrames(), preset.melFrames);
        EXPECT_EQ(preset.config.packedFrames(), preset.packed);
        // The products with 0.08 need not round to the same double as the literals, hence a
        // tolerance instead of equality.
        EXPECT_NEAR(preset.config.chunkSeconds(), preset.chunkSeconds, 1e-9);
        EXPECT_NEAR(preset.config.latencySeconds(), preset.latencySeconds, 1e-9);
    }
    EXPECT_EQ(Nemotron3Config::preset("verylow"), Nemotron3Config::veryLow());
    EXPECT_EQ(Nemotron3Config::preset("ultra"), Nemotron3Config::ultraLow());
}

TEST(Nemotron3ConfigTest, PresetNamesMatchExactlyAndTakeTheQuantizedSuffix) {
    EXPECT_FALSE(Nemotron3Config::preset("Offline"));
    EXPECT_FALSE(Nemotron3Config::preset("nosuch-int8"));
    // Removing the suffix leaves an empty name, which is no preset either.
    EXPECT_FALSE(Nemotron3Config::preset("-int8"));
    EXPECT_FALSE(Nemotron3Config::preset(""));

    const auto quantized = Nemotron3Config::preset("offline-int8");
    ASSERT_TRUE(quantized);
    // The suffix changes the file name and leaves the chunk length of the base preset as it was.
    EXPECT_EQ(quantized->modelFileName, "Nemotron3Diarizer_offline_int8.mlmodelc");
    EXPECT_EQ(quantized->chunkLen, 340);

    const auto split = Nemotron3Config::preset("c128-split-w8a8-int8");
    ASSERT_TRUE(split);
    EXPECT_TRUE(split->splitGraph);
    EXPECT_EQ(split->chunkLen, 128);
    EXPECT_EQ(split->hubSubdirectory(), "split");
    EXPECT_EQ(split->modelFileName, "Nemotron3Diarizer_c128_split_w8a8_int8.mlmodelc");
    EXPECT_EQ(Nemotron3Config::preset("c256-split")->modelFileName, "Nemotron3Diarizer_c256_split.mlmodelc");
}

TEST(Nemotron3ConfigTest, TheInitializerKeepsTheFixedDimensionsAndThresholdDefaults) {
    const Nemotron3Config config(7, 1, 2, 10, 20, 5, "custom.mlmodelc", true);
    EXPECT_EQ(config.chunkLen, 7);
    EXPECT_EQ(config.chunkLeftContext, 1);
    EXPECT_EQ(config.chunkEncFrames(), 10);
    // 1 + 7 + 2 = 10 encoder frames, and 10 + 20 + 10 = 40 packed ones.
    EXPECT_EQ(config.packedFrames(), 40);
    EXPECT_EQ(Nemotron3Config::numSpeakers, 8);
    EXPECT_EQ(Nemotron3Config::preEncoderDims, 512);
    EXPECT_EQ(Nemotron3Config::subsamplingFactor, 8);
    EXPECT_EQ(Nemotron3Config::melFeatures, 128);
    EXPECT_EQ(Nemotron3Config::sampleRate, 16000);
    EXPECT_EQ(Nemotron3Config::upsampleFactor, 8);
    EXPECT_EQ(config.silenceThreshold, 0.2f);
    EXPECT_EQ(config.predScoreThreshold, 0.25f);
    EXPECT_EQ(config.scoresBoostLatest, 0.05f);
    EXPECT_EQ(config.strongBoostRate, 0.75f);
    EXPECT_EQ(config.weakBoostRate, 1.5f);
    EXPECT_EQ(config.minPosScoresRate, 0.5f);
    EXPECT_EQ(config.spkcacheSilFramesPerSpk, 1);
    EXPECT_FALSE(config.debugMode);
}

} // namespace
} // namespace sonqua
