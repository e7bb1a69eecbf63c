#pragma once

#include <complex>
#include <cstddef>
#include <span>
#include <vector>

#include "Platform/Accelerate/ComplexDFT.h"

namespace sonqua {

// The Cohere recognizer's front end: log-mel features of 16 kHz mono samples, normalised band by band
// over the frames that hold audio, the frames after them zero. Read-only once built, so one instance
// may compute on several threads at once.
class CohereMelSpectrogram {
public:
    struct Config {
        int sampleRate;
        int winLength;
        // Positive.
        int hopLength;
        int nMels;
        float fMin;
        float fMax;
        // 0 switches pre-emphasis off.
        float preemph;
        // The exponent of each spectral magnitude.
        float magPower;
        // Added before the logarithm.
        float logZeroGuard;
        // Added to the standard deviation in the normalisation.
        float cmvnEpsilon;
    };

    struct Output {
        // One row per band, one value per frame.
        std::vector<std::vector<float>> mel;
        // The leading frames that carry audio.
        std::size_t validFrames = 0;
    };

    struct Fitted {
        std::vector<std::vector<float>> mel;
        std::size_t featureLength = 0;
    };

    // Throws CohereAsrError.invalidInput for a hop that is not positive or a negative size.
    explicit CohereMelSpectrogram(Config config);

    const Config& config() const { return config_; }
    std::size_t nFFT() const { return nFFT_; }
    // nFFT values: the symmetric Hann window of winLength centred in zeros.
    const std::vector<float>& paddedWindow() const { return paddedWindow_; }
    // nMels rows of nFFT / 2 + 1 area-normalised Slaney weights.
    const std::vector<std::vector<float>>& melFilter() const { return melFilter_; }

    // len(audio) / hop + 1 frames of nMels bands (centred with zeros), validFrames len(audio) / hop.
    Output compute(std::span<const float> audio) const;
    std::size_t validFrameCount(std::ptrdiff_t samples) const;
    // |X[k]|^magPower for k = 0 … nFFT / 2 of one nFFT-sample frame times the window, X the unscaled DFT.
    std::vector<float> spectrum(std::span<const float> frame) const;

    // Every band cut or zero-padded to `fixedFrames` values; featureLength min(fixedFrames, validFrames).
    static Fitted padOrTruncate(std::vector<std::vector<float>> mel, std::size_t validFrames,
                                std::size_t fixedFrames);

private:
    struct Band {
        std::size_t firstBin = 0;
        std::size_t binCount = 0;
    };

    // The spectra of one frame, or of two when `second` is not null, each nFFT samples.
    void spectraInto(const float* first, const float* second, std::span<std::complex<float>> input,
                     std::span<std::complex<float>> output, float* firstSpectrum,
                     float* secondSpectrum) const;
    float binPower(float re, float im) const;
    void logBandEnergies(const float* spectrum, std::size_t frame, Output& output) const;

    Config config_;
    std::size_t nFFT_;
    std::vector<float> paddedWindow_;
    std::vector<std::vector<float>> melFilter_;
    // Each band's bins of nonzero weight, so that applying the bank skips the zeros.
    std::vector<Band> bands_;
    platform::ComplexDFT dft_;
};

} // namespace sonqua
