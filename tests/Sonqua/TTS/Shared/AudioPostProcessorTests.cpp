/*
 * These tests pin the numeric behaviour of AudioPostProcessor, whose steps change a buffer of
 * float samples in place. Each step is first run alone on a signal whose result can be worked out
 * by hand: a constant for the lowest frequency, alternating samples for the highest. The combined
 * call is then compared with the same steps run one after another, which fixes their order and
 * their cutoffs.
 */
#include "Sonqua/TTS/Shared/AudioPostProcessor.h"

#include <cmath>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

constexpr float sampleRate = 24000.0f;

// Alternating +1 and -1 is the fastest change a sampled signal can hold, half the sample rate, so
// 12000 Hz at 24000 Hz.
std::vector<float> alternation(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t index = 0; index < count; ++index) {
        samples[index] = index % 2 == 0 ? 1.0f : -1.0f;
    }
    return samples;
}

TEST(AudioPostProcessorTests, RumbleRemovalTurnsAConstantIntoItsFirstSampleAndZeros) {
    std::vector<float> samples(50, 0.5f);
    AudioPostProcessor::removeRumble(samples, sampleRate, 80.0f);
    EXPECT_EQ(samples[0], 0.5f);
    // Exact zeros matter: a filter that fed the first sample into its own history would leave a
    // slowly decaying tail here instead.
    for (std::size_t index = 1; index < samples.size(); ++index) {
        EXPECT_EQ(samples[index], 0.0f) << index;
    }
}

TEST(AudioPostProcessorTests, ShortBuffersAreLeftAloneByTheStepsThatNeedMore) {
    std::vector<float> one{0.7f};
    AudioPostProcessor::removeRumble(one, sampleRate, 80.0f);
    AudioPostProcessor::deEss(one, sampleRate, 6000.0f, -6.0f);
    AudioPostProcessor::smoothHighFrequencies(one, sampleRate, 10000.0f);
    AudioPostProcessor::applyTtsPostProcessing(one, sampleRate, -6.0f, true);
    EXPECT_EQ(one, std::vector<float>{0.7f});

    // Two samples are enough for rumble removal and smoothing, which keep the first and change the
    // second, but not for the de-esser, which returns the pair untouched.
    const std::vector<float> pair{1.0f, -1.0f};
    std::vector<float> deEssed = pair;
    AudioPostProcessor::deEss(deEssed, sampleRate, 6000.0f, -6.0f);
    EXPECT_EQ(deEssed, pair);

    std::vector<float> highPassed = pair;
    AudioPostProcessor::removeRumble(highPassed, sampleRate, 80.0f);
    EXPECT_EQ(highPassed[0], 1.0f);
    EXPECT_NE(highPassed[1], -1.0f);

    std::vector<float> lowPassed = pair;
    AudioPostProcessor::smoothHighFrequencies(lowPassed, sampleRate, 10000.0f);
    EXPECT_EQ(lowPassed[0], 1.0f);
    EXPECT_NE(lowPassed[1], -1.0f);
}

TEST(AudioPostProcessorTests, AShelfCutPassesAConstantAndScalesTheTopOfTheBand) {
    // The length gives the filter's start-up transient time to die out before the last samples are
    // checked.
    std::vector<float> constant(4000, 0.25f);
    AudioPostProcessor::deEss(constant, sampleRate, 6000.0f, -6.0f);
    EXPECT_NEAR(constant.back(), 0.25f, 1e-4f);

    std::vector<float> nyquist = alternation(4000);
    AudioPostProcessor::deEss(nyquist, sampleRate, 6000.0f, -6.0f);
    // Decibels become an amplitude factor: 10^(-6/20) is about 0.501, so the alternating signal
    // ends near half its height.
    const float expectedGain = std::pow(10.0f, -6.0f / 20.0f);
    EXPECT_NEAR(std::fabs(nyquist.back()), expectedGain, 1e-3f);
    EXPECT_NEAR(std::fabs(nyquist[nyquist.size() - 2]), expectedGain, 1e-3f);
}

TEST(AudioPostProcessorTests, OnlyANegativeAmountDeEsses) {
    const std::vector<float> input = alternation(400);
    std::vector<float> rumbleOnly = input;
    AudioPostProcessor::removeRumble(rumbleOnly, sampleRate, 80.0f);

    // NaN compares false with everything, so it must land with zero and positive amounts, where
    // only rumble removal runs.
    for (float amount : {0.0f, 3.0f, std::numeric_limits<float>::quiet_NaN()}) {
        std::vector<float> samples = input;
        AudioPostProcessor::applyTtsPostProcessing(samples, sampleRate, amount, false);
        EXPECT_EQ(samples, rumbleOnly) << amount;
    }

    std::vector<float> cut = input;
    AudioPostProcessor::applyTtsPostProcessing(cut, sampleRate, -6.0f, false);
    std::vector<float> expected = rumbleOnly;
    // The shelf runs on the output of rumble removal, and exact equality holds only with the same
    // order, cutoff and gain.
    AudioPostProcessor::deEss(expected, sampleRate, 6000.0f, -6.0f);
    EXPECT_EQ(cut, expected);

    std::vector<float> smoothed = input;
    AudioPostProcessor::applyTtsPostProcessing(smoothed, sampleRate, 0.0f, true);
    std::vector<float> expectedSmoothed = rumbleOnly;
    AudioPostProcessor::smoothHighFrequencies(expectedSmoothed, sampleRate, 10000.0f);
    EXPECT_EQ(smoothed, expectedSmoothed);
}

} // namespace
} // namespace sonqua
