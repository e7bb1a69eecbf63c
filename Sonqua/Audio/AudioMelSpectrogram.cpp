#include "Sonqua/Audio/AudioMelSpectrogram.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

namespace sonqua {
namespace {

// Slaney's mel scale: linear below 1 kHz, logarithmic above. The constants are the floats nearest
// 200 / 3 and ln(6.4) / 27, and 15.000001 is their single-precision quotient 1000 / 66.666664.
constexpr float slaneyHertzPerMel = 66.666664f;
constexpr float slaneyLogStep = 0.068751775f;
constexpr float slaneyBreakMel = 15.000001f;

float hertzToSlaneyMel(float hertz) {
    if (hertz >= 1000) {
        return slaneyBreakMel + std::log(hertz / 1000) / slaneyLogStep;
    }
    return hertz / slaneyHertzPerMel;
}

float slaneyMelToHertz(float mel) {
    if (mel >= slaneyBreakMel) {
        return 1000 * std::exp((mel - slaneyBreakMel) * slaneyLogStep);
    }
    return mel * slaneyHertzPerMel;
}

// A window of one sample is 1: the symmetric formula would divide 0 by 0 there.
std::vector<float> melHannWindow(int length, bool periodic) {
    // Slightly below 2π, as the features the models were trained on had it.
    constexpr float twoPi = 6.283185f;
    std::vector<float> window(static_cast<std::size_t>(length), 1.0f);
    const int period = periodic ? length : length - 1;
    if (period == 0) {
        return window;
    }
    for (int i = 0; i < length; ++i) {
        window[static_cast<std::size_t>(i)] =
            0.5f * (1 - std::cos(twoPi * static_cast<float>(i) / static_cast<float>(period)));
    }
    return window;
}

// Triangles between consecutive edges equally spaced in mel, each scaled to unit area (2 / width).
std::vector<std::vector<float>> slaneyMelFilterbank(int nFFT, int nMels, int sampleRate, float fMin,
                                                    float fMax) {
    const float minMel = hertzToSlaneyMel(fMin);
    const float maxMel = hertzToSlaneyMel(fMax);
    std::vector<float> edges(static_cast<std::size_t>(nMels) + 2);
    for (std::size_t i = 0; i < edges.size(); ++i) {
        edges[i] = slaneyMelToHertz(minMel + (maxMel - minMel) * static_cast<float>(i) /
                                                 static_cast<float>(nMels + 1));
    }
    const auto bins = static_cast<std::size_t>(nFFT / 2 + 1);
    std::vector<float> binHertz(bins);
    for (std::size_t k = 0; k < bins; ++k) {
        binHertz[k] = static_cast<float>(sampleRate) * static_cast<float>(k) / static_cast<float>(nFFT);
    }
    std::vector<std::vector<float>> filterbank(static_cast<std::size_t>(nMels), std::vector<float>(bins));
    for (std::size_t j = 0; j < filterbank.size(); ++j) {
        const float left = edges[j];
        const float centre = edges[j + 1];
        const float right = edges[j + 2];
        const float scale = 2 / (right - left);
        for (std::size_t k = 0; k < bins; ++k) {
            const float f = binHertz[k];
            if (f >= left && f < centre) {
                filterbank[j][k] = scale * (f - left) / (centre - left);
            } else if (f >= centre && f <= right) {
                filterbank[j][k] = scale * (right - f) / (right - centre);
            }
        }
    }
    return filterbank;
}

// The complex transform's length: half of an even nFFT, whose samples go in pairs. Checked before
// anything is allocated for the sizes.
std::size_t checkedMelDFTLength(int sampleRate, int nMels, int nFFT, int hopLength, int winLength) {
    if (sampleRate < 1 || nMels < 1 || nFFT < 1 || hopLength < 1 || winLength < 1 || winLength > nFFT) {
        throw std::invalid_argument(
            "mel spectrogram sizes must be at least 1, with the window no longer than the DFT");
    }
    return static_cast<std::size_t>(nFFT % 2 == 0 ? nFFT / 2 : nFFT);
}

// The smallest multiple of `multiple` not below `frames`, checked so that a caller's huge expected
// count fails cleanly instead of wrapping around.
std::int64_t paddedMelFrameCount(std::int64_t frames, std::int64_t multiple, std::int64_t bands) {
    std::int64_t padded = 0;
    std::int64_t values = 0;
    if (__builtin_mul_overflow((frames - 1) / multiple + 1, multiple, &padded) ||
        __builtin_mul_overflow(padded, bands, &values)) {
        throw std::length_error("mel output too large");
    }
    return padded;
}

} // namespace

AudioMelSpectrogram::AudioMelSpectrogram(int sampleRate, int nMels, int nFFT, int hopLength, int winLength,
                                         float preemph, int padTo, float logFloor, LogFloorMode logFloorMode,
                                         bool windowPeriodic)
    : sampleRate_(sampleRate), nFFT_(nFFT), hopLength_(hopLength), winLength_(winLength),
      fMax_(static_cast<float>(sampleRate) / 2), preemph_(preemph), logFloor_(logFloor),
      logFloorMode_(logFloorMode), nMels_(nMels), padTo_(std::max(padTo, 1)), windowPeriodic_(windowPeriodic),
      dft_(checkedMelDFTLength(sampleRate, nMels, nFFT, hopLength, winLength)) {
    hannWindow_ = melHannWindow(winLength_, windowPeriodic_);
    melFilterbank_ = slaneyMelFilterbank(nFFT_, nMels_, sampleRate_, fMin_, fMax_);
    bands_.reserve(melFilterbank_.size());
    for (const auto& row : melFilterbank_) {
        const auto first = std::ranges::find_if(row, [](float weight) { return weight != 0; });
        const auto last = std::find_if(row.rbegin(), std::make_reverse_iterator(first), [](float weight) {
                              return weight != 0;
                          }).base();
        bands_.push_back(Band{static_cast<std::size_t>(first - row.begin()),
                              static_cast<std::size_t>(last - first), bandWeights_.size()});
        bandWeights_.insert(bandWeights_.end(), first, last);
    }
    if (packsSamplePairs()) {
        const std::size_t half = dftLength();
        packedTwiddles_.resize(half);
        for (std::size_t k = 0; k < half; ++k) {
            packedTwiddles_[k] = std::complex<float>(
                std::polar(1.0, -std::numbers::pi * static_cast<double>(k) / static_cast<double>(half)));
        }
    }
    frame_.assign(dftLength(), {});
    spectrum_.assign(dftLength(), {});
    powerSpec_.assign(binCount(), 0);
    bandEnergies_.assign(static_cast<std::size_t>(nMels_), 0);
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFlat(std::span<const float> audio,
                                                                 float lastAudioSample) {
    const auto n = static_cast<std::int64_t>(audio.size());
    const std::int64_t frames = (n + 2 * (nFFT_ / 2) - winLength_) / hopLength_ + 1;
    return computeFrames(audio, lastAudioSample, nFFT_ / 2, frames, Layout::bandMajor);
}

AudioMelSpectrogram::FlatResult
AudioMelSpectrogram::computeFlatTransposed(std::span<const float> audio, float lastAudioSample,
                                           PaddingMode paddingMode,
                                           std::optional<std::int64_t> expectedFrameCount) {
    const auto n = static_cast<std::int64_t>(audio.size());
    const bool center = paddingMode == PaddingMode::center;
    const std::int64_t frames = center ? (n + 2 * (nFFT_ / 2) - winLength_) / hopLength_ + 1
                                       : std::max<std::int64_t>((n - nFFT_) / hopLength_ + 1, 0);
    return computeFrames(audio, lastAudioSample, center ? nFFT_ / 2 : 0, expectedFrameCount.value_or(frames),
                         Layout::frameMajor);
}

AudioMelSpectrogram::FlatResult AudioMelSpectrogram::computeFrames(std::span<const float> audio,
                                                                   float lastAudioSample,
                                                                   std::int64_t padding,
                                                                   std::int64_t frameCount, Layout layout) {
    const auto bands = static_cast<std::size_t>(nMels_);
    if (frameCount < 1 || audio.empty()) {
        return {platform::UninitializedFloats(bands, 0.0f), 0, 1};
    }
    const std::int64_t outputFrames = paddedMelFrameCount(frameCount, padTo_, nMels_);

    // Every value is written below: the features of each frame, then zeros up to the padded count.
    FlatResult result{platform::UninitializedFloats(bands * static_cast<std::size_t>(outputFrames)),
                      frameCount, outputFrames};
    // Frames read the padded, pre-emphasised signal s: `padding` zeros, then s[k] = a[k] − preemph ×
    // a[k − 1] (the sample before a[0] being lastAudioSample), then zeros again. It is formed frame by
    // frame rather than held whole, so a long recording costs no second copy of itself.
    const auto n = static_cast<std::int64_t>(audio.size());
    const float first = audio[0] - preemph_ * lastAudioSample;
    const std::int64_t signalLength = n + 2 * padding;
    const std::int64_t windowOffset = (nFFT_ - winLength_) / 2;
    // Frames after this one start past the signal (an expected count may ask for them): they stay zero.
    const std::int64_t lastFrameInSignal = signalLength / hopLength_;
    float* const frameSamples = reinterpret_cast<float*>(frame_.data());
    const std::size_t stride = frameSampleStride();
    for (std::int64_t i = 0; i < frameCount; ++i) {
        std::fill(frame_.begin(), frame_.end(), std::complex<float>());
        if (i <= lastFrameInSignal) {
            // Window position k covers s[start + k], which is a[start + k − padding] where that exists.
            const std::int64_t start = i * hopLength_ + windowOffset;
            const std::int64_t count = std::min<std::int64_t>(signalLength - start, winLength_);
            const std::int64_t audioStart = start - padding;
            const std::int64_t kBegin = std::max<std::int64_t>(0, -audioStart);
            const std::int64_t kEnd = std::min(count, n - audioStart);
            const auto place = [&](std::int64_t k, float emphasised) {
                frameSamples[static_cast<std::size_t>(windowOffset + k) * stride] =
                    emphasised * hannWindow_[static_cast<std::size_t>(k)];
            };
            std::int64_t k = kBegin;
            if (preemph_ == 0) {
                for (; k < kEnd; ++k) {
                    place(k, audio[static_cast<std::size_t>(audioStart + k)]);
                }
            } else {
                // The first sample of the audio takes the one before the chunk; the loop needs no test.
                if (k < kEnd && audioStart + k == 0) {
                    place(k, first);
                    ++k;
                }
                for (; k < kEnd; ++k) {
                    const auto q = static_cast<std::size_t>(audioStart + k);
                    place(k, audio[q] - preemph_ * audio[q - 1]);
                }
            }
        }
        powerSpectrumInPlace(frame_, spectrum_, powerSpec_);
        applyBands(powerSpec_, bandEnergies_);
        const auto frame = static_cast<std::size_t>(i);
        for (std::size_t j = 0; j < bands; ++j) {
            const std::size_t index = layout == Layout::frameMajor
                                          ? frame * bands + j
                                          : j * static_cast<std::size_t>(outputFrames) + frame;
            result.mel[index] = logarithm(bandEnergies_[j]);
        }
    }
    const auto written = static_cast<std::size_t>(frameCount);
    const auto padded = static_cast<std::size_t>(outputFrames);
    if (layout == Layout::frameMajor) {
        std::fill(result.mel.begin() + static_cast<std::ptrdiff_t>(written * bands), result.mel.end(), 0.0f);
    } else {
        for (std::size_t j = 0; j < bands; ++j) {
            std::fill_n(result.mel.begin() + static_cast<std::ptrdiff_t>(j * padded + written),
                        padded - written, 0.0f);
        }
    }
    return result;
}

void AudioMelSpectrogram::powerSpectrumInPlace(std::span<const std::complex<float>> frame,
                                               std::span<std::complex<float>> spectrum,
                                               std::span<float> powerSpectrum) const {
    dft_.transform(frame, spectrum);
    if (!packsSamplePairs()) {
        for (std::size_t k = 0; k < powerSpectrum.size(); ++k) {
            powerSpectrum[k] = std::norm(spectrum[k]);
        }
        return;
    }
    // Z, the transform of z[n] = x[2n] + i·x[2n + 1], holds those of the even samples,
    // E[k] = (Z[k] + conj Z[M − k]) / 2, and of the odd ones, O[k] = (Z[k] − conj Z[M − k]) / 2i; then
    // X[k] = E[k] + e^(−2πik / N) · O[k] for k up to M = N / 2 (Z[M] being Z[0]). Written out in real
    // arithmetic: this loop runs once per frame.
    const std::size_t half = dftLength();
    const auto power = [](std::complex<float> z, std::complex<float> m, std::complex<float> twiddle) {
        const float evenRe = 0.5f * (z.real() + m.real());
        const float evenIm = 0.5f * (z.imag() - m.imag());
        const float oddRe = 0.5f * (z.imag() + m.imag());
        const float oddIm = -0.5f * (z.real() - m.real());
        const float re = evenRe + twiddle.real() * oddRe - twiddle.imag() * oddIm;
        const float im = evenIm + twiddle.real() * oddIm + twiddle.imag() * oddRe;
        return re * re + im * im;
    };
    // Bins 0 and M both pair Z[0] with itself; the others pair Z[k] with Z[M − k], with no index
    // arithmetic in the loop.
    powerSpectrum[0] = power(spectrum[0], spectrum[0], packedTwiddles_[0]);
    for (std::size_t k = 1; k < half; ++k) {
        powerSpectrum[k] = power(spectrum[k], spectrum[half - k], packedTwiddles_[k]);
    }
    powerSpectrum[half] = power(spectrum[0], spectrum[0], std::complex<float>(-1, 0));
}

void AudioMelSpectrogram::applyBands(std::span<const float> powerSpectrum, std::span<float> energies) const {
    for (std::size_t j = 0; j < bands_.size(); ++j) {
        const Band& band = bands_[j];
        const float* weights = bandWeights_.data() + band.firstWeight;
        const float* power = powerSpectrum.data() + band.firstBin;
        float energy = 0;
        for (std::size_t k = 0; k < band.binCount; ++k) {
            energy += weights[k] * power[k];
        }
        energies[j] = energy;
    }
}

float AudioMelSpectrogram::logarithm(float energy) const {
    return logFloorMode_ == LogFloorMode::additive ? std::log(energy + logFloor_)
                                                   : std::log(std::max(energy, logFloor_));
}

AudioMelSpectrogram::Result AudioMelSpectrogram::compute(std::span<const float> audio) const {
    const auto n = static_cast<std::int64_t>(audio.size());
    const std::int64_t frames = (n - winLength_) / hopLength_ + 1;
    if (frames < 1) {
        return {};
    }
    const std::size_t bins = binCount();
    std::vector<std::vector<float>> rows(static_cast<std::size_t>(nMels_),
                                         std::vector<float>(static_cast<std::size_t>(frames)));
    for (std::int64_t i = 0; i < frames; ++i) {
        std::vector<std::complex<float>> frame(dftLength());
        float* const samples = reinterpret_cast<float*>(frame.data());
        for (std::int64_t k = 0; k < winLength_ && i * hopLength_ + k < n; ++k) {
            samples[static_cast<std::size_t>(k) * frameSampleStride()] =
                audio[static_cast<std::size_t>(i * hopLength_ + k)] *
                hannWindow_[static_cast<std::size_t>(k)];
        }
        std::vector<std::complex<float>> spectrum(frame.size());
        std::vector<float> power(bins);
        powerSpectrumInPlace(frame, spectrum, power);
        std::vector<float> energies(rows.size());
        applyBands(power, energies);
        for (std::size_t j = 0; j < rows.size(); ++j) {
            rows[j][static_cast<std::size_t>(i)] = logarithm(energies[j]);
        }
    }
    return {{std::move(rows)}, frames};
}

} // namespace sonqua
