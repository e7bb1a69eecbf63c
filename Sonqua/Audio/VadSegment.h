#pragma once

#include <cstdint>

namespace sonqua {

// One stretch of speech found by batch segmentation, in seconds.
struct VadSegment {
    double startTime = 0;
    double endTime = 0;

    double duration() const { return endTime - startTime; }
    // The times in samples, truncated toward zero; throw std::out_of_range for a time whose
    // count does not fit 64 bits.
    std::int64_t startSample(int sampleRate = 16000) const;
    std::int64_t endSample(int sampleRate = 16000) const;
    std::int64_t sampleCount(int sampleRate = 16000) const;

    friend bool operator==(const VadSegment&, const VadSegment&) = default;
};

} // namespace sonqua
