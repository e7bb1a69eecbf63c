/*
 * Turns a chunk of samples into log-mel features with the shared engine and reorders them from
 * frame-major to the band-major array it returns.
 */
#include "Sonqua/ASR/Streaming/NemotronMelExtractor.h"

#include <cmath>
#include <stdexcept>

#include "Sonqua/Audio/AudioMelSpectrogram.h"

namespace sonqua {

using platform::MultiArray;

NemotronMelExtractor::NemotronMelExtractor(int nMels) : nMels_(nMels) {
    // Refused before the engine is built, so the unsigned band count used later can never come
    // from a negative number.
    if (nMels < 1) {
        throw std::invalid_argument("A mel front end needs at least one band");
    }
    mel_ = std::make_shared<AudioMelSpectrogram>(
        16000, nMels, 512, 160, 400, AudioMelSpectrogram::defaultPreemph, 1, std::ldexp(1.0f, -24),
        AudioMelSpectrogram::LogFloorMode::additive, false);
}

std::shared_ptr<MultiArray> NemotronMelExtractor::melSpectrogram(std::span<const float> samples) {
    const auto flat = mel_->computeFlatTransposed(samples, 0.0f, AudioMelSpectrogram::PaddingMode::center);
    const auto frames = static_cast<std::size_t>(flat.numFrames);
    const auto bands = static_cast<std::size_t>(nMels_);
    auto result = MultiArray::make({1, bands, frames}, platform::MultiArrayDataType::float32);
    float* out = result->data<float>();
    const float* in = flat.mel.data();
    // The engine writes frame after frame; the encoder reads band after band.
    for (std::size_t t = 0; t < frames; ++t) {
        for (std::size_t m = 0; m < bands; ++m) {
            // With 2 bands and 3 frames, band 1 of frame 0 moves from in[1] to out[3].
            out[m * frames + t] = in[t * bands + m];
        }
    }
    return result;
}

} // namespace sonqua
