#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "Platform/Foundation/Error.h"

namespace platform {

// Failures of the sample-rate converter, one case each.
class SampleRateConverterError : public Error {
public:
    enum class Case {
        // A rate the converter cannot work with.
        unsupportedRate,
        // The output of one call would not fit in memory or in a 32-bit frame count.
        outputTooLarge,
        // The converter library reported an error; the description carries its text.
        conversionFailed,
        // The converter neither took input nor produced output.
        stalled,
    };

    SampleRateConverterError(Case errorCase, const std::string& description)
        : Error(description), case_(errorCase) {}

    Case errorCase() const { return case_; }

private:
    Case case_;
};

// Converts one stream of mono 32-bit float samples from one rate to another, incrementally, over
// libsoxr. The converter holds some samples back; flush() hands out the rest at the end of the
// stream. One thread at a time; a converter serves one stream.
class SampleRateConverter {
public:
    enum class Quality {
        // The library's high quality: the default for live capture.
        high,
        // Its very high quality, for files and whole recordings.
        veryHigh,
    };

    // Rates from 1 Hz to 768 kHz; throws SampleRateConverterError unsupportedRate otherwise (the
    // library misbehaves far outside the rates audio hardware and files use) or when the library
    // refuses the pair.
    SampleRateConverter(double inputRate, double outputRate, Quality quality = Quality::high);
    ~SampleRateConverter();
    SampleRateConverter(const SampleRateConverter&) = delete;
    SampleRateConverter& operator=(const SampleRateConverter&) = delete;

    double inputRate() const { return inputRate_; }
    double outputRate() const { return outputRate_; }

    // Appends to `output` what the converter produced for `input` (up to 2^32 − 1 samples); the
    // vector's capacity is reused, so a caller keeping one buffer allocates nothing in steady state.
    // Throws SampleRateConverterError: outputTooLarge, conversionFailed or stalled; `output` is then
    // as it was.
    void process(std::span<const float> input, std::vector<float>& output);
    // Appends the samples still held back. No input may follow.
    void flush(std::vector<float>& output);

private:
    struct State;

    double inputRate_;
    double outputRate_;
    std::unique_ptr<State> state_;
};

} // namespace platform
