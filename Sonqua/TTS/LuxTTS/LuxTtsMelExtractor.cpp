/*
 * Computes log-mel frames: extract() pads the samples, then takes each frame through a windowed
 * power spectrum, a square root, the filter bank and the logarithm. The window and filter bank
 * live in one static Tables that every extractor refers to, while the transform belongs to the
 * extractor and its workspace to a single extract() call.
 */
#include "Sonqua/TTS/LuxTTS/LuxTtsMelExtractor.h"

#include <algorithm>
#include <cmath>

#include "Platform/Accelerate/MatrixVector.h"
#include "Sonqua/Shared/Numerics/CentredHannWindow.h"
#include "Sonqua/Shared/Numerics/ReflectPadding.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsConstants.h"

namespace sonqua {

namespace {

using C = LuxTtsConstants;
// 1024 / 2 + 1 = 513 bins, from 0 Hz to the Nyquist frequency inclusive.
constexpr std::size_t binCount = C::nFFT / 2 + 1;

} // namespace

struct LuxTtsMelExtractor::Tables {
    std::vector<float> window;
    std::vector<float> filterbank;
};

// The local static is built on the first call, once even when threads race, and lives to the end
// of the process, so the reference kept in tables_ stays valid.
const LuxTtsMelExtractor::Tables& LuxTtsMelExtractor::sharedTables() {
    static const Tables tables{periodicHannWindow(C::nFFT),
                               htkMelFilterbank(C::nFFT, C::nMels, C::melSampleRate)};
    return tables;
}

LuxTtsMelExtractor::LuxTtsMelExtractor() : tables_(sharedTables()), spectrum_(C::nFFT) {}

// Adding half a hop rounds to the nearest whole hop: 127 samples give 0 frames, 128 give 1, 383
// still 1 and 384 give 2.
std::int64_t LuxTtsMelExtractor::frameCount(std::int64_t sampleCount) {
    return (sampleCount + C::hopLength / 2) / C::hopLength;
}

std::vector<float> LuxTtsMelExtractor::periodicHannWindow(std::size_t length) {
    return centredPeriodicHannWindow(length, length);
}

std::vector<float> LuxTtsMelExtractor::htkMelFilterbank(int nFFT, int nMels, int sampleRate) {
    const double nyquist = static_cast<double>(sampleRate) / 2.0;
    const double melMax = 2595.0 * std::log10(1.0 + nyquist / 700.0);
    // Band m spans edges m to m + 2, so neighbouring triangles overlap and nMels bands need two
    // extra edges.
    std::vector<double> edges(static_cast<std::size_t>(nMels) + 2);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        const double mel = melMax * static_cast<double>(i) / static_cast<double>(nMels + 1);
        edges[i] = 700.0 * (std::pow(10.0, mel / 2595.0) - 1.0);
    }
    const std::size_t bins = static_cast<std::size_t>(nFFT) / 2 + 1;
    std::vector<float> weights(static_cast<std::size_t>(nMels) * bins, 0.0f);
    for (std::size_t m = 0; m < static_cast<std::size_t>(nMels); ++m) {
        const double lower = edges[m];
        const double centre = edges[m + 1];
        const double upper = edges[m + 2];
        for (std::size_t k = 0; k < bins; ++k) {
            const double frequency = nyquist * static_cast<double>(k) / static_cast<double>(nFFT / 2);
            const double rising = (frequency - lower) / (centre - lower);
            const double falling = (upper - frequency) / (upper - centre);
            // The lower of the two slopes forms the triangle, and outside it one slope is negative
            // and is cut to 0. At 24 kHz with 1024 points and 100 bands, band 0 has edges near 0,
            // 20.4 and 41.4 Hz, so bin 1 at 23.4 Hz weighs about 0.85.
            weights[m * bins + k] = static_cast<float>(std::max(0.0, std::min(rising, falling)));
        }
    }
    return weights;
}

std::vector<std::vector<float>> LuxTtsMelExtractor::extract(std::span<const float> audio) const {
    if (audio.size() < static_cast<std::size_t>(C::hopLength / 2)) {
        return {};
    }
    const std::vector<float> padded = reflectPad(audio, C::nFFT / 2);
    const auto frames = static_cast<std::size_t>(frameCount(static_cast<std::int64_t>(audio.size())));
    FramePowerSpectrum::Workspace workspace = spectrum_.makeWorkspace();
    std::vector<float> magnitudes(binCount);
    std::vector<std::vector<float>> mel;
    mel.reserve(frames);
    for (std::size_t t = 0; t < frames; ++t) {
        // Frame t is centred on sample t × 256 of the unpadded audio. For n samples the last frame
        // ends at n + 896 at most, inside the n + 1024 padded ones.
        const std::span<const float> frame(padded.data() + t * C::hopLength, C::nFFT);
        spectrum_.compute(frame, tables_.window, magnitudes, workspace);
        for (float& value : magnitudes) {
            value = std::sqrt(value);
        }
        std::vector<float> bands(C::nMels);
        platform::multiplyMatrixVector(tables_.filterbank.data(), C::nMels, binCount, magnitudes.data(),
                                       bands.data());
        for (float& value : bands) {
            // The floor keeps the logarithm finite: a silent band gives ln(1e-7), about -16.1.
            value = std::log(std::max(value, C::logMelFloor));
        }
        mel.push_back(std::move(bands));
    }
    return mel;
}

} // namespace sonqua
