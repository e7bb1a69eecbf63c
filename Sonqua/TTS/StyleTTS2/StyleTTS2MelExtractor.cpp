/*
 * Turns audio samples into a normalized log-mel matrix. The constructor checks the sizes and
 * precomputes the window and the triangular filters; compute() then pads the signal, slides a
 * frame along it and sends each frame through power spectrum, filterbank, logarithm and
 * normalization. The precomputed members are only read after construction, and the buffers that
 * change belong to each call.
 */
#include "Sonqua/TTS/StyleTTS2/StyleTTS2MelExtractor.h"

#include <cmath>
#include <stdexcept>

#include "Platform/Accelerate/MatrixVector.h"
#include "Sonqua/Shared/Numerics/CentredHannWindow.h"
#include "Sonqua/Shared/Numerics/ReflectPadding.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Constants.h"

namespace sonqua {

namespace {

// The HTK mel formula; melToHz() is its inverse. For example, 700 Hz gives 2595 × log10(2), about
// 781 mel, and 781 mel leads back to about 700 Hz. Change both together or the filter edges move.
float hzToMel(float hz) {
    return 2595.0f * std::log10(1.0f + hz / 700.0f);
}
float melToHz(float mel) {
    return 700.0f * (std::pow(10.0f, mel / 2595.0f) - 1.0f);
}

// Triangles between mel-spaced points from fMin to fMax, unnormalized, in single precision.
std::vector<float> htkMelFilterbank(std::int64_t nMels, std::int64_t nFFT, float sampleRate, float fMin,
                                    float fMax) {
    const std::int64_t bins = nFFT / 2 + 1;
    const float step = sampleRate / static_cast<float>(nFFT);
    const float melMin = hzToMel(fMin);
    const float melMax = hzToMel(fMax);
    // Two more points than bands, because neighbouring triangles share points. With nMels = 2
    // there are four points: band 0 spans points 0 to 2 and band 1 spans points 1 to 3.
    std::vector<float> points(static_cast<std::size_t>(nMels + 2));
    for (std::size_t j = 0; j < points.size(); ++j) {
        const float fraction = static_cast<float>(j) / static_cast<float>(nMels + 1);
        points[j] = melToHz(melMin + (melMax - melMin) * fraction);
    }
    std::vector<float> weights(static_cast<std::size_t>(nMels * bins), 0.0f);
    for (std::int64_t m = 0; m < nMels; ++m) {
        const float lower = points[m];
        const float centre = points[m + 1];
        const float upper = points[m + 2];
        for (std::int64_t k = 0; k < bins; ++k) {
            // Bin k stands for k × sampleRate / nFFT Hz. This is where the given rate shapes the
            // filters.
            const float f = step * static_cast<float>(k);
            if (f < lower || f > upper) {
                continue;
            }
            float weight = 0.0f;
            if (f <= centre) {
                // The rising side, and below it the falling side. With edges 100, 200 and 400 Hz,
                // a bin at 150 Hz weighs 50 / 100 = 0.5 and one at 300 Hz weighs 100 / 200 = 0.5.
                // The tests for a positive width prevent a division by zero when two points
                // coincide.
                weight = centre - lower > 0 ? (f - lower) / (centre - lower) : 0.0f;
            } else {
                weight = upper - centre > 0 ? (upper - f) / (upper - centre) : 0.0f;
            }
            weights[static_cast<std::size_t>(m * bins + k)] = weight > 0 ? weight : 0.0f;
        }
    }
    return weights;
}

// Returns nFFT unchanged so that it can run inside the initializer list. nFFT_ is the first member
// declared, so the check happens before the window and filterbank are sized from these values;
// keep that member first. A winLength of 0 passes.
std::int64_t checkedFFTLength(std::int64_t nFFT, std::int64_t winLength, std::int64_t hopLength,
                              std::int64_t nMels) {
    if (nFFT < 1 || winLength < 0 || winLength > nFFT || hopLength < 1 || nMels < 1) {
        throw std::invalid_argument("mel extractor sizes out of range");
    }
    return nFFT;
}

} // namespace

StyleTTS2MelExtractor::StyleTTS2MelExtractor(std::int64_t nFFT, std::int64_t winLength,
                                             std::int64_t hopLength, std::int64_t nMels,
                                             std::int64_t filterSampleRate, float mean, float std,
                                             float logEpsilon)
    : nFFT_(checkedFFTLength(nFFT, winLength, hopLength, nMels)), winLength_(winLength),
      hopLength_(hopLength), nMels_(nMels), mean_(mean), std_(std), logEps_(logEpsilon),
      nFreqBins_(nFFT / 2 + 1),
      window_(centredPeriodicHannWindow(static_cast<std::size_t>(winLength), static_cast<std::size_t>(nFFT))),
      melFilterbankFlat_(htkMelFilterbank(nMels, nFFT, static_cast<float>(filterSampleRate), 0.0f,
                                          static_cast<float>(filterSampleRate) * 0.5f)),
      spectrum_(static_cast<std::size_t>(nFFT)) {}

// The one place where the engine's constants meet the constructor's order of arguments. Several
// neighbours share a type, so a swapped pair would still compile.
StyleTTS2MelExtractor StyleTTS2MelExtractor::standard() {
    using C = StyleTTS2Constants;
    return StyleTTS2MelExtractor(C::melNFFT, C::melWinLength, C::melHopLength, C::melNMels,
                                 C::melFilterSampleRate, C::melLogMean, C::melLogStd, C::melLogEpsilon);
}

StyleTTS2MelExtractor::Mel StyleTTS2MelExtractor::compute(std::span<const float> audio) const {
    // Padding by half a frame lets the first frame centre on the start of the audio.
    const std::vector<float> padded = reflectPad(audio, static_cast<std::size_t>(nFFT_ / 2));
    const auto length = static_cast<std::int64_t>(padded.size());
    if (length < nFFT_) {
        return {};
    }
    // Counts the full frames that fit. For 12 samples, nFFT 8 and hop 4, the padded length is 20
    // and (20 − 8) / 4 + 1 = 4 frames, starting at 0, 4, 8 and 12. A remainder shorter than one
    // hop gets no frame.
    const std::int64_t frames = (length - nFFT_) / hopLength_ + 1;
    Mel result{std::vector<float>(static_cast<std::size_t>(nMels_ * frames)), frames};
    // The workspace and both buffers are made once per call and reused for each frame, which
    // avoids allocating in the loop and keeps concurrent calls apart.
    FramePowerSpectrum::Workspace workspace = spectrum_.makeWorkspace();
    std::vector<float> power(static_cast<std::size_t>(nFreqBins_));
    std::vector<float> energies(static_cast<std::size_t>(nMels_));
    for (std::int64_t i = 0; i < frames; ++i) {
        const std::span<const float> frame(padded.data() + i * hopLength_, static_cast<std::size_t>(nFFT_));
        spectrum_.compute(frame, window_, power, workspace);
        platform::multiplyMatrixVector(melFilterbankFlat_.data(), static_cast<std::size_t>(nMels_),
                                       static_cast<std::size_t>(nFreqBins_), power.data(), energies.data());
        for (std::int64_t m = 0; m < nMels_; ++m) {
            // Time runs along a row: with 4 frames, band 2 of frame 1 lands at 2 × 4 + 1 = 9. A
            // positive logEps_ keeps the logarithm finite for a band with no energy.
            result.mel[static_cast<std::size_t>(m * frames + i)] =
                (std::log(logEps_ + energies[static_cast<std::size_t>(m)]) - mean_) / std_;
        }
    }
    return result;
}

} // namespace sonqua
