/*
 * Converts one channel of float samples from the source rate to 16 kHz with soxr, as a stream.
 * process() appends converted samples and remembers the input frame count and the last sample;
 * finish() uses both to pad a short ending, then drains what soxr still holds. A source already at
 * 16 kHz gets no converter, and its samples are copied through unchanged. finish() comes last,
 * since it tells soxr that the input has ended.
 */
#include "Audio/Resampler.h"

#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <new>
#include <soxr.h>
#include <stdexcept>
#include <string>

namespace tamsel {
namespace {

constexpr double outputRate = 16000.0;
constexpr std::size_t flushFrames = 4096;
constexpr std::size_t outputHeadroom = 32;
// The converter misbehaves (or never returns) far outside the rates audio hardware and files use, so
// only those are accepted.
constexpr double minimumRate = 1.0;
constexpr double maximumRate = 768000.0;

// The rate as its shortest decimal text, an integral value with ".0" after it (44100 gives "44100.0").
std::string rateText(double rate) {
    std::string text = fmt::format("{}", rate);
    // Text with a point or an exponent is left as it is: 22050.5 stays "22050.5".
    if (text.find_first_not_of("-0123456789") == std::string::npos)
        text += ".0";
    return text;
}

} // namespace

struct Resampler::Converter {
    soxr_t state = nullptr;
    // The state is null until the constructor hands it over, and soxr_delete accepts null.
    ~Converter() { soxr_delete(state); }
};

Resampler::Resampler(double sourceSampleRate) : sourceSampleRate_(sourceSampleRate) {
    if (!std::isfinite(sourceSampleRate) || sourceSampleRate <= 0)
        throw ResamplerError(1, "Sample rate must be positive");
    // A null converter_ is what marks the pass-through case in process() and finish().
    if (sourceSampleRate == outputRate)
        return;
    const auto unsupported = [&] {
        return ResamplerError(2, "Unsupported sample rate " + rateText(sourceSampleRate));
    };
    // A rate of 0.5 passes the positive check above and is refused here, with "Unsupported sample
    // rate 0.5".
    if (sourceSampleRate < minimumRate || sourceSampleRate > maximumRate)
        throw unsupported();
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    soxr_t state = soxr_create(sourceSampleRate, outputRate, 1, &error, &io, nullptr, nullptr);
    if (error != nullptr || state == nullptr) {
        soxr_delete(state);
        throw unsupported();
    }
    converter_ = std::make_unique<Converter>();
    converter_->state = state;
}

Resampler::~Resampler() = default;

std::vector<float> Resampler::process(std::span<const float> input) {
    std::vector<float> output;
    process(input, output);
    return output;
}

void Resampler::process(std::span<const float> input, std::vector<float>& output) {
    if (input.empty())
        return;
    if (!converter_) {
        output.insert(output.end(), input.begin(), input.end());
        return;
    }
    std::int64_t total = 0;
    // Checked before soxr sees the samples, so an overflowing count is refused with nothing
    // consumed.
    if (__builtin_add_overflow(inputFrames_, static_cast<std::int64_t>(input.size()), &total))
        throw ResamplerError(6, "Input frame count exceeded its supported range");
    if (input.size() > std::numeric_limits<std::uint32_t>::max())
        throw std::invalid_argument("resampler input larger than a capture ring");
    convert(input.data(), input.size(), output);
    // The count and last sample change only once convert() has succeeded; finish() works out its
    // padding from them.
    inputFrames_ = total;
    lastSample_ = input.back();
}

void Resampler::convert(const float* input, std::size_t count, std::vector<float>& output) {
    // Room for the expected output plus some headroom: 4800 frames at 48 kHz give 1600, so each
    // pass offers soxr 1632 frames.
    const double exact = std::ceil(static_cast<double>(count) * outputRate / sourceSampleRate_);
    if (!std::isfinite(exact) || exact + outputHeadroom >= 4294967296.0)
        throw ResamplerError(4, "Could not allocate output buffer");
    const std::size_t capacity = static_cast<std::size_t>(exact) + outputHeadroom;
    const std::size_t start = output.size();
    try {
        std::size_t left = count;
        while (true) {
            const std::size_t base = output.size();
            try {
                output.resize(base + capacity);
            } catch (const std::bad_alloc&) {
                throw ResamplerError(4, "Could not allocate output buffer");
            }
            std::size_t consumed = 0;
            std::size_t produced = 0;
            const soxr_error_t error = soxr_process(converter_->state, input, left, &consumed,
                                                    output.data() + base, capacity, &produced);
            // Each pass grows the vector by a full buffer and trims it to what was written. The
            // write pointer is taken after the growth, which may move the storage.
            output.resize(base + produced);
            if (error != nullptr)
                throw platform::Error(fmt::format("Resampling failed: {}", error));
            input += consumed;
            left -= consumed;
            // The converter takes input only as its internal buffer allows; keep going until it has all of
            // it, and while it still fills whole output buffers.
            if (left == 0 && produced < capacity)
                break;
            // A pass that neither takes input nor gives output would repeat forever.
            if (consumed == 0 && produced == 0)
                throw ResamplerError(5, "The operation couldn’t be completed. (Audio.Resampler error 5.)");
        }
    } catch (...) {
        // Removes the output of the failed call only; samples the caller already had stay.
        output.resize(start);
        throw;
    }
}

// Example at 48 kHz: 1600 output frames want 4800 input frames. After 4798, two copies of the last
// sample are added; after 4790, the gap of 10 exceeds the limit of 3 and error 6 is thrown.
std::vector<float> Resampler::finish(std::int64_t minimumOutputFrames) {
    std::vector<float> result;
    if (!converter_)
        return result;
    // With no input so far there is no sample to repeat, so nothing is padded.
    if (lastSample_ && minimumOutputFrames >= 1) {
        const double wanted =
            std::ceil(sourceSampleRate_ * static_cast<double>(minimumOutputFrames) / outputRate);
        const double need = std::max(0.0, wanted - static_cast<double>(inputFrames_));
        if (!std::isfinite(need) || need > std::ceil(sourceSampleRate_ / outputRate) ||
            need >= 9223372036854775808.0)
            throw ResamplerError(6, "Fractional endpoint exceeded its supported range");
        if (need > 0) {
            // At most one 16 kHz frame's worth of input, so this never allocates much.
            const std::vector<float> padding(static_cast<std::size_t>(need), *lastSample_);
            process(padding, result);
        }
    }
    while (true) {
        const std::size_t base = result.size();
        try {
            result.resize(base + flushFrames);
        } catch (const std::bad_alloc&) {
            throw ResamplerError(4, "Could not allocate output buffer");
        }
        std::size_t produced = 0;
        // Null input tells soxr that the stream has ended; it then hands out its remaining samples
        // over as many calls as needed, until one produces nothing.
        const soxr_error_t error = soxr_process(converter_->state, nullptr, 0, nullptr, result.data() + base,
                                                flushFrames, &produced);
        result.resize(base + produced);
        if (error != nullptr)
            throw platform::Error(fmt::format("Resampling failed: {}", error));
        if (produced == 0)
            break;
    }
    return result;
}

} // namespace tamsel
