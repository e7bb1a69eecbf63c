#pragma once

#include <complex>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "Platform/Accelerate/ComplexDFT.h"
#include "Platform/Accelerate/UninitializedFloats.h"

namespace sonqua {

// Log-mel features for the models' front ends: pre-emphasis, a Hann window centred in a larger DFT
// frame, the power spectrum of an unscaled DFT, triangular filters on the Slaney mel scale with Slaney
// area normalisation, and a floored natural logarithm, all in single precision. One instance per model
// configuration, reused for every chunk: it keeps its DFT set-up and per-frame work buffers, so the
// flat forms allocate nothing per frame. Not for concurrent use: the flat forms write those buffers
// (compute touches none of them).
class AudioMelSpectrogram final {
public:
    enum class PaddingMode {
        // nFFT / 2 zeros are added on each side of the audio.
        center,
        // The caller's audio already carries its padding.
        prePadded,
    };

    enum class LogFloorMode {
        // log(m + logFloor)
        additive,
        // log(max(m, logFloor))
        clamped,
    };

    static constexpr float defaultPreemph = 0.97f;

    // A flat feature array: band j of frame i at j × numFrames + i (computeFlat) or i × nMels + j
    // (computeFlatTransposed). melLength frames hold features; up to numFrames (a multiple of padTo)
    // the rest are 0.
    struct FlatResult {
        platform::UninitializedFloats mel;
        std::int64_t melLength = 0;
        std::int64_t numFrames = 0;
    };

    // mel holds one element: nMels rows of melLength frame values.
    struct Result {
        std::vector<std::vector<std::vector<float>>> mel;
        std::int64_t melLength = 0;
    };

    // The standard configuration is (16000, 128, 512, 160, 400, defaultPreemph, 1, 2^−24, additive,
    // false). A padTo below 1 counts as 1. Throws std::invalid_argument when a rate or size is below 1
    // or winLength exceeds nFFT.
    AudioMelSpectrogram(int sampleRate, int nMels, int nFFT, int hopLength, int winLength, float preemph,
                        int padTo, float logFloor, LogFloorMode logFloorMode, bool windowPeriodic);

    int nFFT() const { return nFFT_; }
    int hopLength() const { return hopLength_; }
    int winLength() const { return winLength_; }
    // nMels rows of nFFT / 2 + 1 weights.
    std::vector<std::vector<float>> getFilterbank() const { return melFilterbank_; }
    std::vector<float> getHannWindow() const { return hannWindow_; }

    // `lastAudioSample` is the last raw sample of the audio before this chunk in the same stream (0 for
    // a stream's first chunk), so that pre-emphasis runs across the seam. Empty audio, or audio too
    // short for one frame, gives nMels zeros with melLength 0 and numFrames 1.
    FlatResult computeFlat(std::span<const float> audio, float lastAudioSample);
    // `expectedFrameCount` replaces the count the audio gives; frames past the audio hold the log of
    // the floor.
    FlatResult computeFlatTransposed(std::span<const float> audio, float lastAudioSample,
                                     PaddingMode paddingMode = PaddingMode::center,
                                     std::optional<std::int64_t> expectedFrameCount = std::nullopt);
    // Frames from the start of the audio without padding or pre-emphasis, the window at the start of
    // each frame; allocates its buffers per frame. Empty (melLength 0) when no frame fits.
    Result compute(std::span<const float> audio) const;

private:
    enum class Layout { bandMajor, frameMajor };

    FlatResult computeFrames(std::span<const float> audio, float lastAudioSample, std::int64_t padding,
                             std::int64_t frameCount, Layout layout);
    // A real frame of nFFT samples as the DFT takes it: for an even nFFT, sample pairs packed into
    // nFFT / 2 complex values (one transform of half the length does the work); for an odd one, each
    // sample the real part of a value of its own. Sample n sits at float n × frameSampleStride() of
    // the values.
    std::size_t dftLength() const { return dft_.length(); }
    bool packsSamplePairs() const { return nFFT_ % 2 == 0; }
    std::size_t frameSampleStride() const { return packsSamplePairs() ? 1 : 2; }
    // The power spectrum (nFFT / 2 + 1 values) of a frame laid out as above; `spectrum` is work space
    // of dftLength() values.
    void powerSpectrumInPlace(std::span<const std::complex<float>> frame,
                              std::span<std::complex<float>> spectrum, std::span<float> powerSpectrum) const;
    float logarithm(float energy) const;
    std::size_t binCount() const { return static_cast<std::size_t>(nFFT_ / 2 + 1); }

    int sampleRate_;
    int nFFT_;
    int hopLength_;
    int winLength_;
    float fMin_ = 0;
    float fMax_;
    float preemph_;
    float logFloor_;
    LogFloorMode logFloorMode_;
    int nMels_;
    int padTo_;
    bool windowPeriodic_;
    std::vector<float> hannWindow_;
    std::vector<std::vector<float>> melFilterbank_;
    // Each triangle touches a few neighbouring bins: a band keeps only the run of bins from its first
    // to its last non-zero weight, so a frame costs a few hundred products instead of nMels × bins.
    struct Band {
        std::size_t firstBin = 0;
        std::size_t binCount = 0;
        // Where the band's weights start in bandWeights_.
        std::size_t firstWeight = 0;
    };
    // The weights of energy `energies[j]` = Σ weight × power over band j's bins.
    void applyBands(std::span<const float> powerSpectrum, std::span<float> energies) const;
    std::vector<Band> bands_;
    std::vector<float> bandWeights_;
    platform::ComplexDFT dft_;
    // e^(−2πik / nFFT) for k below nFFT / 2: they join the halves of a packed transform.
    std::vector<std::complex<float>> packedTwiddles_;
    // Per-frame work buffers of the flat forms.
    std::vector<std::complex<float>> frame_;
    std::vector<std::complex<float>> spectrum_;
    std::vector<float> powerSpec_;
    std::vector<float> bandEnergies_;
};

} // namespace sonqua
