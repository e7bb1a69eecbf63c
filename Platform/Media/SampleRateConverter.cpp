#include "Platform/Media/SampleRateConverter.h"

#include <algorithm>
#include <cmath>
#include <fmt/format.h>
#include <limits>
#include <new>
#include <soxr.h>
#include <stdexcept>
#include <string>

#include "Platform/Text/DecimalText.h"

namespace platform {
namespace {

constexpr std::size_t flushFrames = 4096;
constexpr std::size_t outputHeadroom = 32;
// Samples the library writes per pass.
constexpr std::size_t outputBlockFrames = 16384;
constexpr double minimumRate = 1.0;
constexpr double maximumRate = 768000.0;

using Case = SampleRateConverterError::Case;

SampleRateConverterError unsupported(double rate) {
    return SampleRateConverterError(Case::unsupportedRate, "Unsupported sample rate " + decimalText(rate));
}

SampleRateConverterError tooLarge() {
    return SampleRateConverterError(Case::outputTooLarge, "Could not allocate output buffer");
}

void checkLibrary(soxr_error_t error) {
    if (error != nullptr) {
        throw SampleRateConverterError(Case::conversionFailed, fmt::format("Resampling failed: {}", error));
    }
}

// Grows `output` by `count` samples, reporting a failed allocation as the converter's error.
void grow(std::vector<float>& output, std::size_t count) {
    try {
        output.resize(output.size() + count);
    } catch (const std::bad_alloc&) {
        throw tooLarge();
    } catch (const std::length_error&) {
        throw tooLarge();
    }
}

} // namespace

struct SampleRateConverter::State {
    soxr_t soxr = nullptr;
    ~State() { soxr_delete(soxr); }
};

SampleRateConverter::SampleRateConverter(double inputRate, double outputRate, Quality quality)
    : inputRate_(inputRate), outputRate_(outputRate) {
    for (const double rate : {inputRate, outputRate}) {
        if (!(rate >= minimumRate && rate <= maximumRate)) {
            throw unsupported(rate);
        }
    }
    soxr_error_t error = nullptr;
    const soxr_io_spec_t io = soxr_io_spec(SOXR_FLOAT32_I, SOXR_FLOAT32_I);
    const soxr_quality_spec_t recipe =
        soxr_quality_spec(quality == Quality::veryHigh ? SOXR_VHQ : SOXR_HQ, 0);
    soxr_t soxr = soxr_create(inputRate, outputRate, 1, &error, &io, &recipe, nullptr);
    if (error != nullptr || soxr == nullptr) {
        soxr_delete(soxr);
        throw unsupported(inputRate);
    }
    state_ = std::make_unique<State>();
    state_->soxr = soxr;
}

SampleRateConverter::~SampleRateConverter() = default;

void SampleRateConverter::process(std::span<const float> input, std::vector<float>& output) {
    if (input.empty()) {
        return;
    }
    const double exact = std::ceil(static_cast<double>(input.size()) * outputRate_ / inputRate_);
    if (input.size() > std::numeric_limits<std::uint32_t>::max() || !std::isfinite(exact) ||
        exact + outputHeadroom >= 4294967296.0) {
        throw tooLarge();
    }
    const std::size_t start = output.size();
    try {
        // Room for the whole result at once, so that it is never copied as it grows.
        output.reserve(start + static_cast<std::size_t>(exact) + outputHeadroom);
    } catch (const std::bad_alloc&) {
        throw tooLarge();
    } catch (const std::length_error&) {
        throw tooLarge();
    }
    const float* next = input.data();
    std::size_t left = input.size();
    try {
        while (true) {
            // The library writes one bounded block per pass: only that block is made ready for it, so a
            // long input costs no pass over the whole output, and the block stays in cache.
            const std::size_t base = output.size();
            const std::size_t room = std::max(output.capacity() - base, outputHeadroom);
            const std::size_t block = std::min(room, outputBlockFrames);
            grow(output, block);
            std::size_t consumed = 0;
            std::size_t produced = 0;
            const soxr_error_t error =
                soxr_process(state_->soxr, next, left, &consumed, output.data() + base, block, &produced);
            output.resize(base + produced);
            checkLibrary(error);
            next += consumed;
            left -= consumed;
            // The library takes input only as its internal buffer allows; keep going until it has all of
            // it, and while it still fills whole output blocks.
            if (left == 0 && produced < block) {
                break;
            }
            if (consumed == 0 && produced == 0) {
                throw SampleRateConverterError(Case::stalled, "The converter made no progress");
            }
        }
    } catch (...) {
        output.resize(start);
        throw;
    }
}

void SampleRateConverter::flush(std::vector<float>& output) {
    while (true) {
        const std::size_t base = output.size();
        grow(output, flushFrames);
        std::size_t produced = 0;
        const soxr_error_t error =
            soxr_process(state_->soxr, nullptr, 0, nullptr, output.data() + base, flushFrames, &produced);
        output.resize(base + produced);
        checkLibrary(error);
        if (produced == 0) {
            break;
        }
    }
}

} // namespace platform
