/*
 * Turns scripted per-window speech probabilities into segments and compares the result with exact
 * sample ranges. A probability list passes through windowResults, VadManager::segmentSpeech and
 * samplesOf, so expected values can be written as multiples of the 4096-sample window plus or
 * minus the padding at 16 kHz. Most cases need no model, because the manager is handed finished
 * window results; the last test runs raw samples through a scripted model instead. The fixture
 * silences console logging for the length of a test and restores the earlier setting afterwards.
 */
#include <cmath>
#include <limits>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Shared/AppLogger.h"
#include "tests/Support/ScriptedVadModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedSileroModel;

VadConfig segmentationThreshold(float value) {
    VadConfig config;
    config.defaultThreshold = value;
    return config;
}

// Only the probability is set and the other fields keep their defaults, so the expected segments
// rest on the probabilities, the signal length and the configuration alone.
std::vector<VadResult> windowResults(const std::vector<float>& probabilities) {
    std::vector<VadResult> results;
    for (const float probability : probabilities) {
        results.push_back(VadResult{.probability = probability});
    }
    return results;
}

// Segments as sample pairs, for exact comparison.
std::vector<std::pair<std::int64_t, std::int64_t>> samplesOf(const std::vector<VadSegment>& segments) {
    std::vector<std::pair<std::int64_t, std::int64_t>> ranges;
    for (const VadSegment& segment : segments) {
        // Rounding rather than truncating matters: a time in seconds times 16000 can land just
        // under a whole sample, and a cast would then be one sample short.
        ranges.emplace_back(std::llround(segment.startTime * 16000), std::llround(segment.endTime * 16000));
    }
    return ranges;
}

// `count` windows of `value`.
std::vector<float> windowsOf(std::size_t count, float value) {
    return std::vector<float>(count, value);
}

std::vector<float> concatenatedWindows(std::initializer_list<std::vector<float>> parts) {
    std::vector<float> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

// No model is passed to the manager, which is enough for the overload of segmentSpeech that takes
// window results.
class VadSegmentationTest : public ::testing::Test {
protected:
    VadSegmentationTest() { AppLogger::setMirrorsToConsole(false); }
    ~VadSegmentationTest() override { AppLogger::setMirrorsToConsole(savedMirrors_); }

    std::vector<std::pair<std::int64_t, std::int64_t>>
    segments(const std::vector<float>& probabilities, std::int64_t length,
             const VadSegmentationConfig& config = VadSegmentationConfig::defaultConfig()) const {
        return samplesOf(manager_.segmentSpeech(windowResults(probabilities), length, config));
    }

    // The initializer runs before the constructor body turns mirroring off, so this holds the
    // setting from before the test and the destructor can put it back.
    bool savedMirrors_ = AppLogger::mirrorsToConsole();
    VadManager manager_{false, segmentationThreshold(0.5f)};
};

TEST_F(VadSegmentationTest, TheDefaultConfiguration) {
    const VadSegmentationConfig config = VadSegmentationConfig::defaultConfig();
    EXPECT_EQ(config.minSpeechDuration(), 0.15);
    EXPECT_EQ(config.minSilenceDuration(), 0.75);
    EXPECT_EQ(config.maxSpeechDuration(), 14.0);
    EXPECT_EQ(config.speechPadding(), 0.1);
    EXPECT_EQ(config.silenceThresholdForSplit(), 0.3f);
    EXPECT_EQ(config.negativeThreshold(), std::nullopt);
    EXPECT_EQ(config.negativeThresholdOffset(), 0.15f);
    EXPECT_EQ(config.minSilenceAtMaxSpeech(), 0.098);
    EXPECT_TRUE(config.useMaxPossibleSilenceAtMaxSpeech());
    EXPECT_EQ(config.minSpeechSamples(), 2400);
    EXPECT_EQ(config.minSilenceSamples(), 12000);
    EXPECT_EQ(config.speechPadSamples(), 1600);
    // Sample counts are seconds times 16000, here 0.098 * 16000 = 1568.
    EXPECT_EQ(config.minSilenceAtMaxSpeechSamples(), 1568);
    // The limit leaves room for one window and the padding on both sides: 14 * 16000 - 4096 - 2 *
    // 1600 = 216704.
    EXPECT_EQ(config.speechLimitSamples(), 216704);
    EXPECT_FLOAT_EQ(config.thresholds(0.5f).negative, 0.35f);
    // The negative threshold is the positive one less the offset, but not below 0.01: 0.1 - 0.15
    // would be negative and is raised to 0.01, while 0.16 - 0.15 reaches 0.01 by itself.
    EXPECT_FLOAT_EQ(config.effectiveNegativeThreshold(0.1f), 0.01f);
    EXPECT_FLOAT_EQ(config.effectiveNegativeThreshold(0.16f), 0.01f);

    // An explicit negative threshold reverses the derivation. The positive one becomes 0.4 + 0.15
    // = 0.55, and the base threshold passed in, 0.9 or 0.1, no longer matters.
    const VadSegmentationConfig explicitNegative(0.15, 0.75, 14.0, 0.1, 0.3f, 0.4f, 0.15f, 0.098, true);
    EXPECT_FLOAT_EQ(explicitNegative.thresholds(0.9f).positive, 0.55f);
    EXPECT_FLOAT_EQ(explicitNegative.thresholds(0.1f).positive, 0.55f);
    EXPECT_FLOAT_EQ(explicitNegative.thresholds(0.9f).negative, 0.4f);
    EXPECT_FLOAT_EQ(explicitNegative.effectiveNegativeThreshold(0.1f), 0.4f);
    // 0.95 + 0.15 would be 1.10, above any probability, so the positive threshold is capped at 1.
    const VadSegmentationConfig capped(0.15, 0.75, 14.0, 0.1, 0.3f, 0.95f, 0.15f, 0.098, true);
    EXPECT_EQ(capped.thresholds(0.5f).positive, 1.0f);
    // An infinite maximum is legal and means no limit, reported as nullopt; this differs from a
    // limit of 0, which the next case reaches because its huge padding makes the difference
    // negative.
    const double forever = std::numeric_limits<double>::infinity();
    EXPECT_EQ(VadSegmentationConfig(0.15, 0.75, forever, 0.1, 0.3f, std::nullopt, 0.15f, 0.098, true)
                  .speechLimitSamples(),
              std::nullopt);
    // A limit shorter than a window and its margins is 0.
    EXPECT_EQ(VadSegmentationConfig(0.15, 0.75, 0.2, 1e10, 0.3f, std::nullopt, 0.15f, 0.098, true)
                  .speechLimitSamples(),
              0);
}

TEST_F(VadSegmentationTest, ValuesOutOfRangeAreRefused) {
    const double nan = std::nan("");
    const double forever = std::numeric_limits<double>::infinity();
    // The defaults form a valid configuration and each row below overrides one field, so a throw
    // can be traced to that field.
    struct Case {
        const char* what;
        double minSpeech = 0.15, minSilence = 0.75, maxSpeech = 14.0, pad = 0.1;
        float split = 0.3f;
        std::optional<float> negative;
        float offset = 0.15f;
        double silenceAtMax = 0.098;
    };
    const Case cases[] = {
        {.what = "maxSpeech 0", .maxSpeech = 0},
        {.what = "split 1.5", .split = 1.5f},
        {.what = "split below 0", .split = -0.1f},
        {.what = "minSpeech below 0", .minSpeech = -0.01},
        {.what = "minSpeech NaN", .minSpeech = nan},
        {.what = "minSilence below 0", .minSilence = -1},
        {.what = "pad below 0", .pad = -0.1},
        {.what = "negative 1.2", .negative = 1.2f},
        {.what = "negative NaN", .negative = static_cast<float>(nan)},
        {.what = "offset below 0", .offset = -0.05f},
        {.what = "silenceAtMax below 0", .silenceAtMax = -0.098},
        {.what = "maxSpeech NaN", .maxSpeech = nan},
        {.what = "minSilence infinite", .minSilence = forever},
        {.what = "pad overflowing", .pad = 1e300},
        {.what = "maxSpeech overflowing", .maxSpeech = 6e14},
    };
    // Overflow is refused at construction: 6e14 s * 16000 = 9.6e18 samples, beyond the 64-bit
    // maximum of about 9.22e18. Infinity is refused for the minimum silence although the maximum
    // speech accepts it.
    for (const Case& c : cases) {
        EXPECT_THROW(VadSegmentationConfig(c.minSpeech, c.minSilence, c.maxSpeech, c.pad, c.split, c.negative,
                                           c.offset, c.silenceAtMax, true),
                     std::invalid_argument)
            << c.what;
    }
}

TEST_F(VadSegmentationTest, EmptyInputGivesNothing) {
    EXPECT_TRUE(segments({}, 40960).empty());
    // The signal length overrules the windows: with zero or a negative number of samples, even two
    // windows of clear speech yield nothing.
    EXPECT_TRUE(segments({0.9f, 0.9f}, 0).empty());
    EXPECT_TRUE(segments({0.9f, 0.9f}, -5).empty());
    EXPECT_TRUE(segments(windowsOf(10, 0.1f), 40960).empty());
}

TEST_F(VadSegmentationTest, SpeechThroughoutIsOneSegment) {
    // Ten windows cover 40960 samples but the signal has only 40000, so the segment must stop at
    // the signal's end, 40000 / 16000 = 2.5 s, and not at the window boundary.
    const std::vector<VadSegment> whole = manager_.segmentSpeech(windowResults(windowsOf(10, 0.9f)), 40000,
                                                                 VadSegmentationConfig::defaultConfig());
    ASSERT_EQ(whole.size(), 1u);
    EXPECT_EQ(whole[0], (VadSegment{0.0, 2.5}));
    EXPECT_EQ(whole[0].duration(), 2.5);
    EXPECT_EQ(whole[0].startSample(), 0);
    EXPECT_EQ(whole[0].endSample(), 40000);
    // The count follows the rate given, so 2.5 s at 8000 Hz is 20000 samples.
    EXPECT_EQ(whole[0].sampleCount(8000), 20000);
    // A time whose sample position does not fit the integer type throws instead of being
    // converted, since such a floating-point conversion would be undefined.
    EXPECT_THROW((VadSegment{0, 1e300}).endSample(), std::out_of_range);
}

TEST_F(VadSegmentationTest, ShortSpeechIsDropped) {
    // A speech beginning 2000 samples before the end is shorter than 2400.
    EXPECT_TRUE(segments({0.1f, 0.1f, 0.9f}, 8192 + 2000).empty());
    // Exactly 2400 samples are enough. The length is measured before padding, otherwise the 2000
    // samples above would pass as 3600. The start moves back by 1600, while the end has no room
    // left and stays at the signal's end.
    EXPECT_EQ(segments({0.1f, 0.1f, 0.9f}, 8192 + 2400),
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{8192 - 1600, 8192 + 2400}}));
    // One window of speech between silences, with a minimum of 0.3 s (4800 samples).
    const VadSegmentationConfig longer(0.3, 0.75, 14.0, 0.1, 0.3f, std::nullopt, 0.15f, 0.098, true);
    // The speech ends at sample 4096 and the five silent windows outlast the minimum silence of
    // 12000, so the segment is closed by silence rather than by the end of input. Its 4096 samples
    // fall short of 4800 but exceed the default 2400.
    const std::vector<float> blip = concatenatedWindows({{0.9f}, windowsOf(5, 0.1f)});
    EXPECT_TRUE(segments(blip, 6 * 4096, longer).empty());
    EXPECT_EQ(segments(blip, 6 * 4096).size(), 1u);
}

TEST_F(VadSegmentationTest, CloseSpeechesMeetHalfway) {
    // Speech, a silence of 4096 samples that ends it (minimum silence 0), speech: the gap is below
    // two pads of 2400, so each side moves by 2048.
    const VadSegmentationConfig close(0.15, 0.0, 14.0, 0.15, 0.3f, std::nullopt, 0.15f, 0.098, true);
    // The gap runs from 12288 to 16384. With pads of 2400 both segments meet at 14336 without
    // overlapping; with pads of 1600 they end and start at 13888 and 14784, leaving samples
    // between them.
    const std::vector<float> windows = concatenatedWindows({windowsOf(3, 0.9f), {0.1f}, windowsOf(3, 0.9f)});
    EXPECT_EQ(segments(windows, 7 * 4096, close), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                                      {0, 3 * 4096 + 2048}, {4 * 4096 - 2048, 7 * 4096}}));
    // With the default margin of 1600 the gap is wide enough for the whole margin on both sides.
    const VadSegmentationConfig wide(0.15, 0.0, 14.0, 0.1, 0.3f, std::nullopt, 0.15f, 0.098, true);
    EXPECT_EQ(segments(windows, 7 * 4096, wide), (std::vector<std::pair<std::int64_t, std::int64_t>>{
                                                     {0, 3 * 4096 + 1600}, {4 * 4096 - 1600, 7 * 4096}}));
}

// Covers the order of preference for a cut: a silence below the split threshold, then the longest
// or the latest one depending on the last configuration flag, then the current window.
TEST_F(VadSegmentationTest, OverlongSpeechIsSplitAtItsBestSilence) {
    // 60 windows of speech with two short silences inside: window 10 (one window) and windows 20
    // and 21 (two windows). At window 53 the speech has run past 216704 samples.
    const auto speech = [](float first, float second) {
        std::vector<float> windows = windowsOf(60, 0.9f);
        windows[10] = first;
        windows[20] = second;
        windows[21] = second;
        return windows;
    };
    const std::int64_t length = 60 * 4096;
    using Ranges = std::vector<std::pair<std::int64_t, std::int64_t>>;
    // The low one qualifies although it is shorter: split at 40960, the next speech from 45056.
    EXPECT_EQ(segments(speech(0.2f, 0.33f), length), (Ranges{{0, 40960 + 1600}, {45056 - 1600, length}}));
    // Neither reaches 0.3: the longest.
    EXPECT_EQ(segments(speech(0.32f, 0.33f), length), (Ranges{{0, 81920 + 1600}, {90112 - 1600, length}}));
    // Neither reaches 0.3 and the longest is not wanted: the latest.
    const VadSegmentationConfig latest(0.15, 0.75, 14.0, 0.1, 0.3f, std::nullopt, 0.15f, 0.098, false);
    EXPECT_EQ(segments(speech(0.33f, 0.32f), length, latest),
              (Ranges{{0, 81920 + 1600}, {90112 - 1600, length}}));
    // Only windows 20 and 21 fall below 0.3 here, so the cut lands there by the split threshold.
    EXPECT_EQ(segments(speech(0.32f, 0.2f), length, latest),
              (Ranges{{0, 81920 + 1600}, {90112 - 1600, length}}));
    // Without any silence the cut falls on the current window, and the next speech needs a new
    // crossing: the window of 0.4 after the cut starts nothing.
    std::vector<float> unbroken = windowsOf(60, 0.9f);
    // The cut is at 53 * 4096 = 217088. Window 54 lies between the thresholds and cannot start
    // speech, so the next segment begins with window 55 at 225280, less the padding.
    unbroken[54] = 0.4f;
    EXPECT_EQ(segments(unbroken, length), (Ranges{{0, 217088 + 1600}, {221184 + 4096 - 1600, length}}));
}

TEST_F(VadSegmentationTest, TheExplicitNegativeThresholdSetsThePositiveOne) {
    // The manager's own threshold of 0.9 would reject 0.56. The speech is found because the
    // explicit negative 0.4 sets the bar at 0.55, which 0.54 then misses.
    VadManager strict(false, segmentationThreshold(0.9f));
    const VadSegmentationConfig config(0.15, 0.75, 14.0, 0.1, 0.3f, 0.4f, 0.15f, 0.098, true);
    const auto found = samplesOf(strict.segmentSpeech(windowResults({0.1f, 0.56f, 0.56f}), 3 * 4096, config));
    EXPECT_EQ(found, (std::vector<std::pair<std::int64_t, std::int64_t>>{{4096 - 1600, 3 * 4096}}));
    EXPECT_TRUE(strict.segmentSpeech(windowResults({0.1f, 0.54f, 0.54f}), 3 * 4096, config).empty());
}

TEST_F(VadSegmentationTest, WholeSignalsAreRunThroughTheModel) {
    ScriptedSileroModel model;
    VadManager manager(segmentationThreshold(0.5f), model.model());
    // The signal is built so that the scripted model answers with these probabilities, two quiet
    // windows, three of speech and five quiet; the last five are needed to outlast the minimum
    // silence.
    const std::vector<float> signal = ScriptedSileroModel::signal(
        concatenatedWindows({windowsOf(2, 0.1f), windowsOf(3, 0.9f), windowsOf(5, 0.1f)}));
    const std::vector<VadSegment> found =
        manager.segmentSpeech(signal, VadSegmentationConfig::defaultConfig());
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(samplesOf(found),
              (std::vector<std::pair<std::int64_t, std::int64_t>>{{8192 - 1600, 20480 + 1600}}));
    const auto pieces = manager.segmentSpeechAudio(signal, VadSegmentationConfig::defaultConfig());
    ASSERT_EQ(pieces.size(), 1u);
    // The audio piece includes the padding: 12288 samples of speech plus 1600 on each side, 15488
    // in all.
    EXPECT_EQ(pieces[0], std::vector<float>(signal.begin() + 8192 - 1600, signal.begin() + 20480 + 1600));

    // A failing model call must surface as an exception, not as an empty or shortened list of
    // segments.
    model.failNext(1);
    EXPECT_THROW(manager.segmentSpeech(signal, VadSegmentationConfig::defaultConfig()), std::exception);
}

} // namespace
} // namespace sonqua
