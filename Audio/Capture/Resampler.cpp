/*
 * Converts mono float audio to 16 kHz in a stream of process() calls closed by one finish(). Input
 * already at that rate is copied through and no converter exists. Otherwise the input count and
 * the last sample are remembered between calls, so that finish() can pad the end before flushing
 * the converter.
 */
#include "Audio/Capture/Resampler.h"

#include <cmath>
#include <limits>
#include <stdexcept>

#include "Platform/Media/SampleRateConverter.h"

namespace tamsel {
namespace {

constexpr double outputRate = 16000.0;

using platform::SampleRateConverterError;

} // namespace

Resampler::Resampler(double sourceSampleRate) : sourceSampleRate_(sourceSampleRate) {
    if (!std::isfinite(sourceSampleRate) || sourceSampleRate <= 0) {
        throw ResamplerError(1, "Sample rate must be positive");
    }
    // A null converter_ marks the pass-through case for the other methods.
    if (sourceSampleRate == outputRate) {
        return;
    }
    try {
        converter_ = std::make_unique<platform::SampleRateConverter>(sourceSampleRate, outputRate);
    } catch (const SampleRateConverterError& error) {
        throw ResamplerError(2, error.description());
    }
}

Resampler::~Resampler() = default;

std::vector<float> Resampler::process(std::span<const float> input) {
    std::vector<float> output;
    process(input, output);
    return output;
}

// Appends to the output and leaves what is already there, which lets the caller collect several
// calls in one buffer.
void Resampler::process(std::span<const float> input, std::vector<float>& output) {
    if (input.empty()) {
        return;
    }
    if (!converter_) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    std::int64_t total = 0;
    // Checked before converting but stored only afterwards, so a failed conversion does not count
    // its input.
    if (__builtin_add_overflow(inputFrames_, static_cast<std::int64_t>(input.size()), &total)) {
        throw ResamplerError(6, "Input frame count exceeded its supported range");
    }
    if (input.size() > std::numeric_limits<std::uint32_t>::max()) {
        throw std::invalid_argument("resampler input larger than a capture ring");
    }
    convert(input, output);
    inputFrames_ = total;
    lastSample_ = input.back();
}

// The converter's failures in this library's codes; a failure inside the conversion library stays the
// plain platform error it is.
void Resampler::convert(std::span<const float> input, std::vector<float>& output) {
    try {
        converter_->process(input, output);
    } catch (const SampleRateConverterError& error) {
        switch (error.errorCase()) {
        case SampleRateConverterError::Case::outputTooLarge:
            throw ResamplerError(4, "Could not allocate output buffer");
        case SampleRateConverterError::Case::stalled:
            throw ResamplerError(5, "The operation couldn’t be completed. (Audio.Resampler error 5.)");
        default:
            throw;
        }
    }
}

// Pads with the last sample until the input covers the requested output, then flushes. The flush
// may return more than the minimum, so the caller trims. Pass-through has nothing held back and
// returns an empty result.
std::vector<float> Resampler::finish(std::int64_t minimumOutputFrames) {
    std::vector<float> result;
    if (!converter_) {
        return result;
    }
    if (lastSample_ && minimumOutputFrames >= 1) {
        // At 44100 Hz, 160 output frames need 441 input frames; after 440, one is padded.
        const double wanted =
            std::ceil(sourceSampleRate_ * static_cast<double>(minimumOutputFrames) / outputRate);
        const double need = std::max(0.0, wanted - static_cast<double>(inputFrames_));
        // The padding may only bridge a fraction of an output frame, at most 3 input frames at
        // 44100 Hz. A larger gap means the requested length does not match the input.
        if (!std::isfinite(need) || need > std::ceil(sourceSampleRate_ / outputRate) ||
            need >= 9223372036854775808.0) {
            throw ResamplerError(6, "Fractional endpoint exceeded its supported range");
        }
        if (need > 0) {
            // At most one 16 kHz frame's worth of input, so this never allocates much.
            const std::vector<float> padding(static_cast<std::size_t>(need), *lastSample_);
            // Goes through process(), so the padding is counted as input too, and must precede the
            // flush to be part of its output.
            process(padding, result);
        }
    }
    try {
        converter_->flush(result);
    } catch (const SampleRateConverterError& error) {
        if (error.errorCase() == SampleRateConverterError::Case::outputTooLarge) {
            throw ResamplerError(4, "Could not allocate output buffer");
        }
        throw;
    }
    return result;
}

} // namespace tamsel
