#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "Audio/Capture/AudioError.h"

namespace platform {
class SampleRateConverter;
}

namespace tamsel {

// Failures of the resampler, in the domain "Audio.Resampler":
// 1 bad rate, 2 unsupported rate, 3 and 4 no buffer, 5 converter failure, 6 count out of range.
class ResamplerError : public AudioError {
public:
    static constexpr const char* domainName = "Audio.Resampler";
    ResamplerError(int code, const std::string& description) : AudioError(domainName, code, description) {}
};

// Converts one capture run of mono float samples to 16 kHz, incrementally. At the end of the run the
// input can be padded (with its last sample) so that the run's output reaches an exact length, and the
// converter's tail is flushed. A rate of exactly 16000 passes samples through untouched.
// One thread at a time; a resampler serves one run and is not used after finish().
class Resampler {
public:
    // Throws ResamplerError 1 for a rate that is not a positive finite number, 2 for one the converter
    // cannot handle.
    explicit Resampler(double sourceSampleRate);
    ~Resampler();
    Resampler(const Resampler&) = delete;
    Resampler& operator=(const Resampler&) = delete;

    double sourceSampleRate() const { return sourceSampleRate_; }

    // The 16 kHz samples the converter produced for this input; the converter holds some back, so the
    // count need not match the rate ratio for one call.
    std::vector<float> process(std::span<const float> input);
    // The same, appending to `output`, so a caller can keep one buffer for a whole run.
    void process(std::span<const float> input, std::vector<float>& output);

    // The rest of the run: padding output (repeating the last input sample until the run's output
    // reaches at least `minimumOutputFrames`, never more than one 16 kHz frame's worth of input), then
    // the flushed tail.
    std::vector<float> finish(std::int64_t minimumOutputFrames);

private:
    void convert(std::span<const float> input, std::vector<float>& output);

    double sourceSampleRate_;
    std::unique_ptr<platform::SampleRateConverter> converter_; // absent for pass-through
    std::int64_t inputFrames_ = 0;
    std::optional<float> lastSample_;
};

} // namespace tamsel
