#pragma once

#include <cstdint>
#include <memory>
#include <span>

#include "Platform/ML/MultiArray.h"

namespace sonqua {

class AudioMelSpectrogram;

// The mel front end of the Parakeet Unified encoders over a window of fixed length: log-mel frames
// (512-point DFT, 400-sample symmetric Hann window, hop 160, pre-emphasis 0.97, additive floor
// 2^-24), normalised per bin over the frames that hold real audio, the rest zero. It keeps work
// buffers: one extractor serves one caller at a time.
class UnifiedMelExtractor {
public:
    static constexpr std::int64_t hopLength = 160;

    // Throws std::invalid_argument when nMels or windowSamples is below 1.
    UnifiedMelExtractor(int nMels, std::int64_t windowSamples);

    int nMels() const { return nMels_; }
    std::int64_t windowSamples() const { return windowSamples_; }
    // windowSamples / 160 + 1.
    std::int64_t totalFrames() const { return totalFrames_; }

    struct Features {
        // Float32 [1, nMels, totalFrames], bin-major.
        std::shared_ptr<platform::MultiArray> mel;
        // Int32 [1]: the frames of real audio, min(totalFrames, validCount / 160).
        std::shared_ptr<platform::MultiArray> length;
    };

    // `window` holds windowSamples samples (the caller pads with zeros), of which the first
    // `validCount` are audio. Throws std::invalid_argument for a window of another length.
    Features features(std::span<const float> window, std::int64_t validCount);

private:
    std::shared_ptr<AudioMelSpectrogram> mel_;
    int nMels_;
    std::int64_t windowSamples_;
    std::int64_t totalFrames_;
};

} // namespace sonqua
