/*
 * Makes the Gaussian starting noise for a batch of durations, with a mask of the frames in use.
 * sampleNoisyLatent converts durations to samples and then to frames, fills a batch × channel ×
 * frame buffer, and clears what lies past an item's own length. Its random source is a parameter,
 * so a repeatable one gives repeatable noise.
 */
#include "Sonqua/TTS/Supertonic/Supertonic3LatentSampler.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Platform/Foundation/SecureRandom.h"

namespace sonqua::Supertonic3LatentSampler {

namespace {

// The waveform samples of a duration: the float product truncated toward zero.
std::int64_t waveformSamples(float duration, std::int64_t sampleRate) {
    const float product = duration * static_cast<float>(sampleRate);
    // 2^63 as a float; anything at or past it has no int64 value.
    if (!std::isfinite(product) || product < 0 || product >= 9.2233720368547758e18f) {
        throw std::invalid_argument("Supertonic3 latent sampling needs finite, non-negative durations");
    }
    // The range check above keeps this cast defined; 1.5 s at 44100 Hz gives 66150.
    return static_cast<std::int64_t>(product);
}

} // namespace

float systemUniform() {
    // The top 24 bits fit a float exactly, so the result lies in [0, 1) and never rounds up to 1.
    return static_cast<float>(platform::systemRandomUInt64() >> 40) * 0x1p-24f;
}

std::vector<float> mask(const std::vector<std::int64_t>& lengths, std::int64_t maxLen) {
    const auto width = static_cast<std::size_t>(std::max<std::int64_t>(maxLen, 0));
    std::vector<float> values(lengths.size() * width, 0.0f);
    for (std::size_t row = 0; row < lengths.size(); ++row) {
        // Lengths outside the row are clamped, so the fill stays within it.
        const auto ones = static_cast<std::size_t>(std::clamp<std::int64_t>(lengths[row], 0, maxLen));
        std::fill_n(values.begin() + static_cast<std::ptrdiff_t>(row * width), ones, 1.0f);
    }
    return values;
}

// Durations of 1 and 0.5 s at 44100 Hz with 512, 6 and 24 give 15 and 8 frames of 3072 samples,
// and dims {2, 144, 15}.
NoisyLatent sampleNoisyLatent(const std::vector<float>& durations, std::int64_t sampleRate,
                              std::int64_t baseChunkSize, std::int64_t chunkCompress, std::int64_t latentDim,
                              const std::function<float()>& rng) {
    const auto bsz = static_cast<std::int64_t>(durations.size());
    const std::int64_t chunkSize = baseChunkSize * chunkCompress;
    const std::int64_t channels = latentDim * chunkCompress;
    if (chunkSize <= 0 || channels < 0) {
        throw std::invalid_argument("Supertonic3 latent sampling needs a positive chunk size");
    }
    std::vector<std::int64_t> ownLengths;
    std::int64_t longest = 0;
    for (float duration : durations) {
        const std::int64_t samples = waveformSamples(duration, sampleRate);
        longest = std::max(longest, samples);
        // Rounds up without adding to samples first, which could overflow.
        ownLengths.push_back(samples / chunkSize + (samples % chunkSize != 0 ? 1 : 0));
    }
    const std::int64_t length = longest / chunkSize + (longest % chunkSize != 0 ? 1 : 0);

    NoisyLatent result;
    result.dims = {bsz, channels, length};
    result.noisyLatent.assign(static_cast<std::size_t>(bsz * channels * length), 0.0f);
    std::size_t index = 0;
    for (std::int64_t b = 0; b < bsz; ++b) {
        for (std::int64_t c = 0; c < channels; ++c) {
            for (std::int64_t t = 0; t < length; ++t, ++index) {
                // Two draws per value, also for frames cleared later. The floor keeps the
                // logarithm finite and the noise within about ±4.3.
                const float u1 = std::max(rng(), 0.0001f);
                const float u2 = rng();
                // The cosine half of the Box-Muller transform.
                result.noisyLatent[index] = std::sqrt(-2.0f * std::log(u1)) * std::cos(6.283185f * u2);
            }
        }
    }
    result.latentMask = mask(ownLengths, length);
    for (std::int64_t b = 0; b < bsz; ++b) {
        for (std::int64_t c = 0; c < channels; ++c) {
            const auto row =
                result.noisyLatent.begin() + static_cast<std::ptrdiff_t>((b * channels + c) * length);
            // Clears the padding frames so that they agree with the zeros of the mask.
            std::fill(row + static_cast<std::ptrdiff_t>(ownLengths[static_cast<std::size_t>(b)]),
                      row + length, 0.0f);
        }
    }
    return result;
}

} // namespace sonqua::Supertonic3LatentSampler
