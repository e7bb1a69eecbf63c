#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Sonqua/Shared/Numerics/FramePowerSpectrum.h"

namespace sonqua {

// The normalized log-mel of a reference recording for the reference encoder: reflect-padded frames of
// nFFT samples, a centred periodic Hann window, the power spectrum, an HTK mel filterbank laid out for
// `filterSampleRate` (not the audio's rate), then (ln(logEps + energy) − mean) / std. Window, filterbank
// and transform are made once; compute() keeps its scratch to itself, so calls may overlap.
class StyleTTS2MelExtractor {
public:
    struct Mel {
        // nMels × frames values, band-major: element [m, i] at m × frames + i.
        std::vector<float> mel;
        std::int64_t frames = 0;
    };

    // Throws std::invalid_argument unless 1 ≤ nFFT, winLength ≤ nFFT, hopLength ≥ 1 and nMels ≥ 1.
    StyleTTS2MelExtractor(std::int64_t nFFT, std::int64_t winLength, std::int64_t hopLength,
                          std::int64_t nMels, std::int64_t filterSampleRate, float mean, float std,
                          float logEpsilon);
    // With the engine's constants.
    static StyleTTS2MelExtractor standard();

    // Any input, none included (padded to one frame of zeros), gives at least one frame.
    Mel compute(std::span<const float> audio) const;

    std::int64_t nMels() const { return nMels_; }
    std::int64_t nFreqBins() const { return nFreqBins_; }
    const std::vector<float>& window() const { return window_; }
    // nMels rows of nFreqBins weights.
    const std::vector<float>& melFilterbankFlat() const { return melFilterbankFlat_; }

private:
    std::int64_t nFFT_;
    std::int64_t winLength_;
    std::int64_t hopLength_;
    std::int64_t nMels_;
    float mean_;
    float std_;
    float logEps_;
    std::int64_t nFreqBins_;
    std::vector<float> window_;
    std::vector<float> melFilterbankFlat_;
    FramePowerSpectrum spectrum_;
};

} // namespace sonqua
