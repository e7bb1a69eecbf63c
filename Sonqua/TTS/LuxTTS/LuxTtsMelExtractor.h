#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Sonqua/Shared/Numerics/FramePowerSpectrum.h"

namespace sonqua {

// 24 kHz mono samples to the 100-band natural-log mel frames the LuxTTS flow decoder is conditioned on:
// a centred 1024-point transform every 256 samples over reflect-padded audio, a periodic Hann window,
// magnitude (not power) spectra, an HTK-scale triangular filter bank without area normalisation, a floor
// of 1e-7 and the natural logarithm. The window and filter bank are built once per process and shared;
// one extractor serves one thread at a time.
class LuxTtsMelExtractor {
public:
    LuxTtsMelExtractor();

    // One frame of 100 values per 256 samples, (n + 128) ÷ 256 of them; none below 128 samples.
    std::vector<std::vector<float>> extract(std::span<const float> audio) const;

    // (sampleCount + 128) ÷ 256: the frames extract() gives for that many samples from 128 on.
    static std::int64_t frameCount(std::int64_t sampleCount);

    // w[i] = 0.5 × (1 − cos(2π i / length)) in single precision; the divisor is the length.
    static std::vector<float> periodicHannWindow(std::size_t length);
    // nMels × (nFFT / 2 + 1) weights, row-major (row = band), computed in double precision: triangles
    // between nMels + 2 edges equally spaced on the HTK mel scale from 0 Hz to the Nyquist frequency,
    // each peaking at 1.
    static std::vector<float> htkMelFilterbank(int nFFT, int nMels, int sampleRate);

private:
    struct Tables;
    static const Tables& sharedTables();

    const Tables& tables_;
    FramePowerSpectrum spectrum_;
};

} // namespace sonqua
