/*
 * Turns audio samples into log-mel rows. The constructor derives everything that depends only on
 * the configuration: transform size, padded window, filter bank and the nonzero span of each band.
 * compute then centres and pre-emphasises the audio, sends its frames in pairs through
 * spectraInto, lets logBandEnergies write one column per frame and finally normalises each row
 * over the valid frames. padOrTruncate is a separate last step that fits the rows to a fixed
 * length. The working buffers are local to each call, so the const methods change no shared state.
 */
#include "Sonqua/ASR/Cohere/CohereMelSpectrogram.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "Sonqua/ASR/Cohere/CohereAsrError.h"

namespace sonqua {

namespace {

// Runs in the initialiser of config_, the first member, so a bad configuration throws before any
// size is computed from it.
const CohereMelSpectrogram::Config& checkedMelConfig(const CohereMelSpectrogram::Config& config) {
    if (config.hopLength <= 0 || config.winLength < 0 || config.nMels < 0 || config.sampleRate < 0) {
        throw CohereAsrError::invalidInput(
            "Mel configuration needs a positive hop length and no negative size");
    }
    return config;
}

// The smallest power of two that holds the window: 400 gives 512, 512 stays 512, and a length
// below 2 gives 1.
std::size_t cohereFftSize(int winLength) {
    if (winLength < 2) {
        return 1;
    }
    std::size_t size = 1;
    while (size < static_cast<std::size_t>(winLength)) {
        size *= 2;
    }
    return size;
}

// Linear below 1000 Hz and logarithmic above; the two parts meet at 15 mel. 500 Hz gives 7.5 mel.
float cohereHzToMel(float hz) {
    return hz < 1000.0f ? hz / 66.666664f : 15.0f + std::log(hz / 1000.0f) / 0.068751775f;
}

// The inverse of cohereHzToMel. Both must keep the same constants and the same joint, or the band
// edges shift.
float cohereMelToHz(float mel) {
    return mel < 15.0f ? mel * 66.666664f : 1000.0f * std::exp((mel - 15.0f) * 0.068751775f);
}

// Slaney-style triangles between evenly spaced mel points, each scaled to unit area.
std::vector<std::vector<float>> slaneyMelFilter(int sampleRate, std::size_t nFFT, int nMels, float fMin,
                                                float fMax) {
    // A real signal's spectrum mirrors itself, so the bins up to half the sample rate are enough:
    // 257 for a 512-point transform.
    const std::size_t bins = nFFT / 2 + 1;
    std::vector<float> binHz(bins);
    for (std::size_t j = 0; j < bins; ++j) {
        // The frequency at the middle of bin j: at 16000 Hz and 512 points the bins lie 31.25 Hz
        // apart, so bin 10 is 312.5 Hz.
        binHz[j] = static_cast<float>(sampleRate) * static_cast<float>(j) / static_cast<float>(nFFT);
    }
    const auto bands = static_cast<std::size_t>(nMels);
    const float melMin = cohereHzToMel(fMin);
    // The bands need bands + 2 points and so bands + 1 steps, because each triangle begins at the
    // centre of the one before and ends at the centre of the one after.
    const float step = (cohereHzToMel(fMax) - melMin) / static_cast<float>(bands + 1);
    std::vector<float> pointHz(bands + 2);
    for (std::size_t i = 0; i < pointHz.size(); ++i) {
        pointHz[i] = cohereMelToHz(melMin + static_cast<float>(i) * step);
    }
    std::vector<std::vector<float>> filter(bands, std::vector<float>(bins, 0.0f));
    for (std::size_t b = 0; b < bands; ++b) {
        const float lower = pointHz[b];
        const float centre = pointHz[b + 1];
        const float upper = pointHz[b + 2];
        const float width = upper - lower;
        // A triangle of height 2 / width has area 1, so one 100 Hz wide peaks at 0.02. The floor
        // avoids dividing by zero when the points coincide.
        const float area = width <= 1e-10f ? 2e10f : 2.0f / width;
        for (std::size_t j = 0; j < bins; ++j) {
            const float f = binHz[j];
            if (f < lower || f > upper) {
                continue;
            }
            // Rises from 0 at the lower edge to 1 at the centre and falls back to 0 at the upper
            // edge; the max guards against an edge that coincides with the centre.
            const float weight = f <= centre ? (f - lower) / std::max(centre - lower, 1e-10f)
                                             : (upper - f) / std::max(upper - centre, 1e-10f);
            filter[b][j] = weight * area;
        }
    }
    return filter;
}

} // namespace

CohereMelSpectrogram::CohereMelSpectrogram(Config config)
    : config_(checkedMelConfig(config)), nFFT_(cohereFftSize(config.winLength)), paddedWindow_(nFFT_, 0.0f),
      melFilter_(slaneyMelFilter(config.sampleRate, nFFT_, config.nMels, config.fMin, config.fMax)),
      dft_(nFFT_) {
    const auto winLength = static_cast<std::size_t>(config_.winLength);
    // A shorter window would make the divisor below zero or negative, so it leaves paddedWindow_
    // all zero.
    if (winLength >= 2) {
        // Centres the window: 400 samples in 512 start at offset 56.
        const std::size_t offset = (nFFT_ - winLength) / 2;
        for (std::size_t i = 0; i < winLength; ++i) {
            paddedWindow_[offset + i] =
                (1.0f - std::cos(static_cast<float>(i) * 6.283185f / static_cast<float>(winLength - 1))) *
                0.5f;
        }
    }
    bands_.resize(melFilter_.size());
    for (std::size_t b = 0; b < melFilter_.size(); ++b) {
        const std::vector<float>& weights = melFilter_[b];
        // Finds the span from the first to the last nonzero weight. With 257 bins and weights in
        // bins 3 to 6, firstBin is 3, rend − last is 7 and binCount is 4. A band that falls
        // between two bins has no weight and keeps a count of 0.
        const auto first = std::find_if(weights.begin(), weights.end(), [](float w) { return w != 0.0f; });
        const auto last = std::find_if(weights.rbegin(), weights.rend(), [](float w) { return w != 0.0f; });
        if (first != weights.end()) {
            bands_[b].firstBin = static_cast<std::size_t>(first - weights.begin());
            bands_[b].binCount = static_cast<std::size_t>(weights.rend() - last) - bands_[b].firstBin;
        }
    }
}

std::size_t CohereMelSpectrogram::validFrameCount(std::ptrdiff_t samples) const {
    // A negative count is taken as 0; otherwise only whole hops count, so 16000 samples at a hop
    // of 160 give 100.
    return static_cast<std::size_t>(std::max<std::ptrdiff_t>(samples, 0) / config_.hopLength);
}

float CohereMelSpectrogram::binPower(float re, float im) const {
    const float power = re * re + im * im;
    // The exponents 2 and 1 are handled apart to spare each bin a square root or a power call.
    if (config_.magPower == 2.0f) {
        return power;
    }
    const float magnitude = std::sqrt(power);
    return config_.magPower == 1.0f ? magnitude : std::pow(magnitude, config_.magPower);
}

void CohereMelSpectrogram::spectraInto(const float* first, const float* second,
                                       std::span<std::complex<float>> input,
                                       std::span<std::complex<float>> output, float* firstSpectrum,
                                       float* secondSpectrum) const {
    // Two real frames go through one complex transform, the second as the imaginary part: with Z its
    // transform, the first frame's is (Z[k] + conj Z[N − k]) / 2 and the second's
    // (Z[k] − conj Z[N − k]) / 2i.
    for (std::size_t n = 0; n < nFFT_; ++n) {
        input[n] = {first[n] * paddedWindow_[n], second != nullptr ? second[n] * paddedWindow_[n] : 0.0f};
    }
    dft_.transform(input, output);
    // In real arithmetic: complex products would go through the library's NaN-checking multiply.
    for (std::size_t k = 0; k <= nFFT_ / 2; ++k) {
        const std::complex<float> z = output[k];
        // With a zero imaginary part the transform already is the first frame's spectrum, so there
        // is nothing to separate.
        if (second == nullptr) {
            firstSpectrum[k] = binPower(z.real(), z.imag());
            continue;
        }
        // The modulo maps bin 0 to itself; without it, k = 0 would read one past the end of the
        // output.
        const std::complex<float> mirror = output[(nFFT_ - k) % nFFT_];
        firstSpectrum[k] = binPower(0.5f * (z.real() + mirror.real()), 0.5f * (z.imag() - mirror.imag()));
        secondSpectrum[k] = binPower(0.5f * (z.imag() + mirror.imag()), -0.5f * (z.real() - mirror.real()));
    }
}

void CohereMelSpectrogram::logBandEnergies(const float* spectrum, std::size_t frame, Output& output) const {
    for (std::size_t b = 0; b < bands_.size(); ++b) {
        const Band& band = bands_[b];
        const float* weights = melFilter_[b].data() + band.firstBin;
        const float* power = spectrum + band.firstBin;
        float energy = 0.0f;
        for (std::size_t k = 0; k < band.binCount; ++k) {
            energy += weights[k] * power[k];
        }
        // A band without energy, or without bins, gives log(logZeroGuard), not −∞, as long as the
        // guard is positive.
        output.mel[b][frame] = std::log(energy + config_.logZeroGuard);
    }
}

std::vector<float> CohereMelSpectrogram::spectrum(std::span<const float> frame) const {
    std::vector<float> samples(nFFT_, 0.0f);
    // A shorter frame is filled up with zeros and a longer one is cut to nFFT samples.
    std::copy_n(frame.begin(), std::min(frame.size(), nFFT_), samples.begin());
    std::vector<std::complex<float>> input(nFFT_);
    std::vector<std::complex<float>> output(nFFT_);
    std::vector<float> result(nFFT_ / 2 + 1);
    spectraInto(samples.data(), nullptr, input, output, result.data(), nullptr);
    return result;
}

CohereMelSpectrogram::Output CohereMelSpectrogram::compute(std::span<const float> audio) const {
    const std::size_t half = nFFT_ / 2;
    const std::size_t hop = static_cast<std::size_t>(config_.hopLength);
    const auto centredLength = static_cast<std::int64_t>(audio.size() + 2 * half);
    // Truncating division, so that a one-point transform of no samples still gives one frame.
    const auto frames = static_cast<std::size_t>(
        (centredLength - static_cast<std::int64_t>(nFFT_)) / static_cast<std::int64_t>(hop) + 1);
    // Zeros on both sides; long enough for every frame's full span.
    std::vector<float> centred(std::max<std::size_t>(centredLength, (frames - 1) * hop + nFFT_), 0.0f);
    float* emphasised = centred.data() + half;
    std::copy(audio.begin(), audio.end(), emphasised);
    if (config_.preemph != 0.0f && audio.size() >= 2) {
        for (std::size_t i = 1; i < audio.size(); ++i) {
            // Reads the untouched audio, not the buffer being written, so each difference uses
            // original samples. The first sample has no predecessor and stays as it is.
            emphasised[i] = audio[i] - config_.preemph * audio[i - 1];
        }
    }

    Output output;
    output.mel.assign(melFilter_.size(), std::vector<float>(frames, 0.0f));
    output.validFrames = validFrameCount(static_cast<std::ptrdiff_t>(audio.size()));
    std::vector<std::complex<float>> input(nFFT_);
    std::vector<std::complex<float>> transformed(nFFT_);
    std::vector<float> firstSpectrum(half + 1);
    std::vector<float> secondSpectrum(half + 1);
    // Two frames per pass share one transform; with an odd number, the last goes alone. 16000
    // samples at a 512-point transform and a hop of 160 give 101 frames: 50 pairs and one single.
    for (std::size_t t = 0; t < frames; t += 2) {
        const float* second = t + 1 < frames ? centred.data() + (t + 1) * hop : nullptr;
        spectraInto(centred.data() + t * hop, second, input, transformed, firstSpectrum.data(),
                    secondSpectrum.data());
        logBandEnergies(firstSpectrum.data(), t, output);
        if (second != nullptr) {
            logBandEnergies(secondSpectrum.data(), t + 1, output);
        }
    }

    // Keeps the loops below inside the rows even if the hop count exceeds the frame count.
    const std::size_t valid = std::min(output.validFrames, frames);
    for (std::vector<float>& row : output.mel) {
        // The sample deviation divides by valid − 1 and so needs two frames. A single valid frame
        // keeps its plain log energies.
        if (valid > 1) {
            double sum = 0.0;
            for (std::size_t t = 0; t < valid; ++t) {
                sum += row[t];
            }
            const double mean = sum / static_cast<double>(valid);
            double squares = 0.0;
            for (std::size_t t = 0; t < valid; ++t) {
                squares += (row[t] - mean) * (row[t] - mean);
            }
            double deviation = std::sqrt(squares / static_cast<double>(valid - 1));
            // A deviation that is not finite counts as 0, which leaves cmvnEpsilon alone as the
            // divisor.
            if (!std::isfinite(deviation)) {
                deviation = 0.0;
            }
            const double scale = 1.0 / (static_cast<double>(config_.cmvnEpsilon) + deviation);
            for (std::size_t t = 0; t < valid; ++t) {
                row[t] = static_cast<float>((row[t] - mean) * scale);
            }
        }
        // The frames past the audio hold the log of near silence, and zeroing them makes them
        // match the zeros that padOrTruncate appends.
        std::fill(row.begin() + static_cast<std::ptrdiff_t>(valid), row.end(), 0.0f);
    }
    return output;
}

CohereMelSpectrogram::Fitted CohereMelSpectrogram::padOrTruncate(std::vector<std::vector<float>> mel,
                                                                 std::size_t validFrames,
                                                                 std::size_t fixedFrames) {
    if (mel.empty()) {
        return {std::move(mel), 0};
    }
    // The first row's length stands for all, so the rows must be equally long, as compute makes
    // them. 3501 frames with 3500 valid, fitted to 3500, lose the last frame and report a length
    // of 3500.
    const std::size_t frames = mel.front().size();
    if (frames != fixedFrames) {
        for (std::vector<float>& row : mel) {
            row.resize(fixedFrames, 0.0f);
        }
    }
    return {std::move(mel), std::min(fixedFrames, validFrames)};
}

} // namespace sonqua
