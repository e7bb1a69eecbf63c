/*
 * Turns one fixed-length window of samples into the mel array and frame count an encoder takes.
 * The spectrogram comes out frame by frame, is normalised in place over the frames of real audio,
 * and is then transposed into the bin-major output. Padding is therefore kept out of the
 * statistics and reaches the output as zeros.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedMelExtractor.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "Sonqua/Audio/AudioMelSpectrogram.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// Every bin of the first validFrames frames to zero mean and unit deviation (Bessel-corrected, plus
// 1e-5), every later frame to zero. `values` is frame-major.
void normalizePerFeature(float* values, std::size_t bins, std::size_t frames, std::size_t validFrames) {
    // Without real frames there is no mean to take; dividing by the count would give NaN.
    if (validFrames == 0) {
        std::fill(values, values + bins * frames, 0.0f);
        return;
    }
    // A single frame would make the Bessel divisor zero. With 1 instead, its deviation is just
    // 1e-5 and its values become 0.
    const float divisor = validFrames > 1 ? static_cast<float>(validFrames - 1) : 1.0f;
    for (std::size_t m = 0; m < bins; ++m) {
        float sum = 0;
        for (std::size_t t = 0; t < validFrames; ++t) {
            sum += values[t * bins + m];
        }
        const float mean = sum / static_cast<float>(validFrames);
        float squares = 0;
        for (std::size_t t = 0; t < validFrames; ++t) {
            const float deviation = values[t * bins + m] - mean;
            squares += deviation * deviation;
        }
        // The added 1e-5 keeps a bin that never changes, as in digital silence, from dividing by
        // zero.
        const float deviation = std::sqrt(squares / divisor) + 1e-5f;
        for (std::size_t t = 0; t < validFrames; ++t) {
            values[t * bins + m] = (values[t * bins + m] - mean) / deviation;
        }
        for (std::size_t t = validFrames; t < frames; ++t) {
            values[t * bins + m] = 0;
        }
    }
}

} // namespace

UnifiedMelExtractor::UnifiedMelExtractor(int nMels, std::int64_t windowSamples)
    : nMels_(nMels), windowSamples_(windowSamples), totalFrames_(windowSamples / hopLength + 1) {
    if (nMels < 1 || windowSamples < 1) {
        throw std::invalid_argument("A unified mel front end needs at least one band and one sample");
    }
    // The spectrogram is not asked to normalise: features() does that itself, because only it
    // knows where the audio ends.
    mel_ = std::make_shared<AudioMelSpectrogram>(
        16000, nMels, 512, static_cast<int>(hopLength), 400, AudioMelSpectrogram::defaultPreemph, 1,
        std::ldexp(1.0f, -24), AudioMelSpectrogram::LogFloorMode::additive, false);
}

UnifiedMelExtractor::Features UnifiedMelExtractor::features(std::span<const float> window,
                                                            std::int64_t validCount) {
    if (static_cast<std::int64_t>(window.size()) != windowSamples_) {
        throw std::invalid_argument("A unified mel window must hold exactly windowSamples samples");
    }
    auto flat =
        mel_->computeFlatTransposed(window, 0.0f, AudioMelSpectrogram::PaddingMode::center, totalFrames_);
    const auto bins = static_cast<std::size_t>(nMels_);
    const auto frames = static_cast<std::size_t>(totalFrames_);
    // Clamped while still signed, so a negative count becomes 0 rather than a huge size. A full
    // window of 239360 samples gives 1496 valid frames of 1497, so the last frame is zeroed even
    // then.
    const std::int64_t validFrames = std::clamp<std::int64_t>(validCount / hopLength, 0, totalFrames_);
    normalizePerFeature(flat.mel.data(), bins, frames, static_cast<std::size_t>(validFrames));

    auto mel = MultiArray::make({1, bins, frames}, MultiArrayDataType::float32);
    float* out = mel->data<float>();
    const float* in = flat.mel.data();
    // With 128 bins and 1497 frames, bin 2 of frame 3 moves from index 386 to index 2997.
    for (std::size_t t = 0; t < frames; ++t) {
        for (std::size_t m = 0; m < bins; ++m) {
            out[m * frames + t] = in[t * bins + m];
        }
    }
    auto length = MultiArray::make({1}, MultiArrayDataType::int32);
    length->data<std::int32_t>()[0] = static_cast<std::int32_t>(validFrames);
    return {std::move(mel), std::move(length)};
}

} // namespace sonqua
