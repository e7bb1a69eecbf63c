/*
 * Checks the arithmetic that cuts audio into model input, without loading a model: window sizes
 * from a configuration, mel features of one window, and the window plans for streaming and for
 * batch use. The common unit is the encoder frame of 1280 samples, or 80 ms at 16 kHz. The
 * streaming windower keeps state between calls, so the order of calls within its tests matters;
 * the batch layout works out its starts from the total alone.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Unified/UnifiedBatchLayout.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedMelExtractor.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedStreamingWindower.h"
#include "Sonqua/Shared/UnifiedEncoderPrecision.h"

namespace {

using sonqua::UnifiedBatchLayout;
using sonqua::UnifiedConfig;
using sonqua::UnifiedEncoderPrecision;
using sonqua::UnifiedMelExtractor;
using sonqua::UnifiedStreamingWindower;
using WindowPlan = UnifiedStreamingWindower::WindowPlan;

TEST(UnifiedConfigTest, PresetsDeriveTheirWindows) {
    struct Case {
        std::int64_t chunk;
        std::int64_t right;
        std::int64_t latencyMs;
        std::int64_t windowSamples;
        std::string suffix;
    };
    // Latency is (chunk + right) × 80 ms and the window is (70 + chunk + right) × 1280 samples.
    // For 7 and 1 that is 8 × 80 = 640 ms and 78 × 1280 = 99840 samples.
    const std::vector<Case> cases{{13, 13, 2080, 122880, "70_13_13"},
                                  {7, 7, 1120, 107520, "70_7_7"},
                                  {2, 2, 320, 94720, "70_2_2"},
                                  {7, 1, 640, 99840, "70_7_1"}};
    for (const auto& c : cases) {
        const UnifiedConfig config(70, c.chunk, c.right);
        EXPECT_EQ(config.latencyMs(), c.latencyMs) << c.suffix;
        EXPECT_EQ(config.windowSamples(), c.windowSamples) << c.suffix;
        EXPECT_EQ(config.contextSuffix(), c.suffix);
    }
    EXPECT_THROW(UnifiedConfig(70, 0, 13), std::invalid_argument);
    EXPECT_THROW(UnifiedConfig(70, 13, 13, 0), std::invalid_argument);
    EXPECT_THROW(UnifiedConfig(70, 13, 13, 16000, 0), std::invalid_argument);
}

TEST(UnifiedEncoderPrecisionTest, RoundTripsItsRawValues) {
    // Checked first, since the loop below would also pass on an empty list.
    ASSERT_EQ(UnifiedEncoderPrecision::allCases().size(), 2u);
    for (UnifiedEncoderPrecision precision : UnifiedEncoderPrecision::allCases()) {
        EXPECT_EQ(UnifiedEncoderPrecision::fromRawValue(precision.rawValue()), precision);
    }
    EXPECT_EQ(UnifiedEncoderPrecision::int8.rawValue(), "int8");
    EXPECT_EQ(UnifiedEncoderPrecision::fp16.rawValue(), "fp16");
    EXPECT_FALSE(UnifiedEncoderPrecision::fromRawValue("int4"));
}

class UnifiedMelExtractorTest : public ::testing::Test {
protected:
    UnifiedMelExtractor extractor_{128, 122880};
    std::vector<float> window_ = [] {
        std::vector<float> samples(122880);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // A repeatable, varied signal from -0.15 to just under 0.15. It must not be constant,
            // or the variance checked below would not come out near 1.
            samples[i] = 0.3f * static_cast<float>((i * 7919) % 1000) / 1000.0f - 0.15f;
        }
        return samples;
    }();

    static float at(const platform::MultiArray& mel, std::size_t m, std::size_t t) {
        const std::size_t index[] = {0, m, t};
        return static_cast<float>(mel.number(index));
    }
};

TEST_F(UnifiedMelExtractorTest, NormalizesTheValidFramesAndZeroesTheRest) {
    // One mel frame per 160 samples gives 122880 / 160 = 768 valid frames; the tensor holds one
    // more, which stays zero and is not counted in `length`.
    EXPECT_EQ(extractor_.totalFrames(), 769);
    const auto full = extractor_.features(window_, 122880);
    ASSERT_EQ(full.mel->shape(), (std::vector<std::size_t>{1, 128, 769}));
    EXPECT_EQ(full.length->number(0), 768);
    for (std::size_t m = 0; m < 128; m += 9) {
        EXPECT_EQ(at(*full.mel, m, 768), 0.0f);
        double sum = 0;
        double squares = 0;
        for (std::size_t t = 0; t < 768; ++t) {
            sum += at(*full.mel, m, t);
            squares += at(*full.mel, m, t) * at(*full.mel, m, t);
        }
        EXPECT_NEAR(sum / 768, 0.0, 1e-3) << m;
        // Divided by 767, not 768: the deviation used for scaling is the sample one, with n - 1.
        EXPECT_NEAR(squares / 767, 1.0, 1e-2) << m;
    }
}

TEST_F(UnifiedMelExtractorTest, TooLittleAudioGivesZeros) {
    // The frame count is validCount / 160 rounded down and never below 0, so 159 and -5 both give
    // 0 and 160 gives 1.
    for (std::int64_t validCount :
         {std::int64_t{159}, std::int64_t{0}, std::int64_t{-5}, std::int64_t{160}}) {
        const auto features = extractor_.features(window_, validCount);
        EXPECT_EQ(features.length->number(0), validCount == 160 ? 1 : 0);
        // One valid frame divides by 1: every value becomes 0 / 1e-5.
        for (std::size_t i = 0; i < features.mel->count(); i += 97) {
            ASSERT_EQ(features.mel->number(i), 0.0) << validCount;
        }
    }
    // The sample vector must have the full window length even when little of it is valid;
    // validCount alone says how much counts.
    EXPECT_THROW(extractor_.features(std::vector<float>(100), 100), std::invalid_argument);
}

TEST(UnifiedStreamingWindowerTest, PlansWindowsOfTheTwoSecondPreset) {
    UnifiedStreamingWindower windower(UnifiedConfig(70, 13, 13));
    EXPECT_FALSE(windower.nextWindow(33279, false));
    // The first window needs chunk plus look-ahead, 26 × 1280 = 33280 samples, and each later one
    // 13 × 1280 = 16640 more. The plan's last value is the look-ahead held back, 0 on the final
    // flush.
    EXPECT_EQ(windower.nextWindow(33280, false), (WindowPlan{0, 33280, 0, 13}));
    EXPECT_FALSE(windower.nextWindow(49919, false));
    EXPECT_EQ(windower.nextWindow(49920, false), (WindowPlan{0, 49920, 0, 13}));
    // Windows reach back at most 122880 samples, from a frame boundary.
    UnifiedStreamingWindower far(UnifiedConfig(70, 13, 13));
    std::optional<WindowPlan> plan;
    // Each call that returns a plan moves the windower on, so a fixed total is drained until no
    // full step is left. The last end is 33280 + 10 × 16640 = 199680.
    while (auto next = far.nextWindow(200000, false)) {
        plan = next;
    }
    ASSERT_TRUE(plan);
    EXPECT_EQ(plan->endSample, 199680);
    EXPECT_EQ(plan->startSample, 76800);
    EXPECT_EQ(plan->startFrame, 60);
    // The final flush at a short end starts on the next frame boundary.
    EXPECT_EQ(far.nextWindow(200000, true), (WindowPlan{77120 + 1280 - 77120 % 1280, 200000, 61, 0}));
    EXPECT_FALSE(far.nextWindow(300000, true));
}

TEST(UnifiedStreamingWindowerTest, FinishingAtAWindowsEndRunsOneFinalWindow) {
    UnifiedStreamingWindower windower(UnifiedConfig(70, 13, 13));
    ASSERT_TRUE(windower.nextWindow(33280, false));
    // No new audio, but the 13 frames held back by the window before still need decoding, hence a
    // second plan over the same samples.
    EXPECT_EQ(windower.nextWindow(33280, true), (WindowPlan{0, 33280, 0, 0}));
    EXPECT_TRUE(windower.finalFlushEmitted());
    EXPECT_FALSE(windower.nextWindow(33280, true));
    EXPECT_FALSE(windower.nextWindow(100000, false));
    windower.reset();
    // An empty finish gives no window and does not use up the final flush: the next call still
    // gets one, even for 100 samples, less than a frame.
    EXPECT_FALSE(windower.nextWindow(0, true));
    EXPECT_EQ(windower.nextWindow(100, true), (WindowPlan{0, 100, 0, 0}));
}

TEST(UnifiedBatchLayoutTest, StartsAWindowOnlyForAudioBeyondTheOverlap) {
    const UnifiedBatchLayout layout(UnifiedConfig(70, 13, 13));
    EXPECT_EQ(layout.windowSamples(), 239360);
    EXPECT_EQ(layout.overlapSamples(), 32000);
    // Starts are 239360 - 32000 = 207360 apart. At a total of 446720 the second window ends
    // exactly with the audio, so a third would hold nothing but overlap; one sample more calls for
    // it.
    const std::vector<std::pair<std::int64_t, std::vector<std::int64_t>>> cases{
        {0, {}},
        {1, {0}},
        {239360, {0}},
        {239361, {0, 207360}},
        {240000, {0, 207360}},
        {207360 + 207360 + 32000, {0, 207360}},
        {207360 + 207360 + 32001, {0, 207360, 414720}},
    };
    for (const auto& [total, starts] : cases) {
        EXPECT_EQ(layout.chunkStarts(total), starts) << total;
    }
}

} // namespace
