/*
 * Filters a sample buffer in place with up to three recursive filters in a fixed order: high-pass,
 * high shelf, low-pass. Each one starts from fresh state on every call, so a signal must be passed
 * whole; cutting it into pieces would restart the filters at each join.
 */
#include "Sonqua/TTS/Shared/AudioPostProcessor.h"

#include <cmath>
#include <cstddef>

namespace sonqua {

namespace {

// The filters' own constant, in single precision, so their coefficients match the published chain.
constexpr float twoPi = 6.283185f;

} // namespace

void AudioPostProcessor::applyTtsPostProcessing(std::vector<float>& samples, float sampleRate,
                                                float deEssAmount, bool smoothing) {
    removeRumble(samples, sampleRate, 80.0f);
    // A NaN amount compares false and skips the step, as zero and boosts do.
    if (deEssAmount < 0.0f) {
        deEss(samples, sampleRate, 6000.0f, deEssAmount);
    }
    if (smoothing) {
        smoothHighFrequencies(samples, sampleRate, 10000.0f);
    }
}

void AudioPostProcessor::removeRumble(std::vector<float>& samples, float sampleRate, float cutoffHz) {
    if (samples.size() < 2) {
        return;
    }
    // At 80 Hz and 24 kHz, rc is about 0.00199 and dt about 0.0000417, so alpha is about 0.98. A
    // lower cutoff moves it closer to 1.
    const float rc = 1.0f / (twoPi * cutoffHz);
    const float dt = 1.0f / sampleRate;
    const float alpha = rc / (rc + dt);
    float output = 0.0f;
    // The unfiltered predecessor is kept aside because the loop overwrites the buffer. Only
    // differences between inputs enter the output, so a constant offset contributes nothing from
    // the second sample on.
    float previousInput = samples[0];
    for (std::size_t index = 1; index < samples.size(); ++index) {
        const float input = samples[index];
        output = alpha * (output + input - previousInput);
        samples[index] = output;
        previousInput = input;
    }
}

void AudioPostProcessor::deEss(std::vector<float>& samples, float sampleRate, float cutoffHz,
                               float reductionDb) {
    if (samples.size() < 3) {
        return;
    }
    // The square root of the shelf's linear gain, hence 40 and not 20: −3 dB gives about 0.841,
    // whose square, 0.708, is the gain far above the cutoff.
    const float a = std::pow(10.0f, reductionDb / 40.0f);
    const float w0 = twoPi * cutoffHz / sampleRate;
    const float cosW0 = std::cos(w0);
    const float alpha = std::sin(w0) / 1.414f;
    const float twoSqrtAAlpha = 2.0f * std::sqrt(a) * alpha;

    // The other five coefficients are divided by a0, so the loop needs no division.
    const float a0 = (a + 1.0f) - (a - 1.0f) * cosW0 + twoSqrtAAlpha;
    const float b0 = a * ((a + 1.0f) + (a - 1.0f) * cosW0 + twoSqrtAAlpha) / a0;
    const float b1 = -2.0f * a * ((a - 1.0f) + (a + 1.0f) * cosW0) / a0;
    const float b2 = a * ((a + 1.0f) + (a - 1.0f) * cosW0 - twoSqrtAAlpha) / a0;
    const float a1 = 2.0f * ((a - 1.0f) - (a + 1.0f) * cosW0) / a0;
    const float a2 = ((a + 1.0f) - (a - 1.0f) * cosW0 - twoSqrtAAlpha) / a0;

    // Transposed direct form II.
    float s1 = 0.0f;
    float s2 = 0.0f;
    for (float& sample : samples) {
        const float x = sample;
        const float y = b0 * x + s1;
        // The order matters: s1 takes the old s2 before the next line replaces it.
        s1 = b1 * x - a1 * y + s2;
        s2 = b2 * x - a2 * y;
        sample = y;
    }
}

void AudioPostProcessor::smoothHighFrequencies(std::vector<float>& samples, float sampleRate,
                                               float cutoffHz) {
    if (samples.size() < 2) {
        return;
    }
    const float dt = 1.0f / sampleRate;
    const float rc = 1.0f / (twoPi * cutoffHz);
    // The new sample's weight, about 0.72 for 10 kHz at 24 kHz; the previous output has the rest.
    // The weights add up to 1, so a steady level passes unchanged.
    const float alpha = dt / (rc + dt);
    float output = samples[0];
    for (std::size_t index = 1; index < samples.size(); ++index) {
        output = (1.0f - alpha) * output + alpha * samples[index];
        samples[index] = output;
    }
}

} // namespace sonqua
