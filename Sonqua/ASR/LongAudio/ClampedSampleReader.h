#pragma once

#include <cstdint>
#include <vector>

#include "Sonqua/Audio/AudioSampleSource.h"

namespace sonqua {

// Reads spans of a recording that may reach past either end of it: what lies outside reads as
// silence. Holds the source by reference; the caller keeps it alive.
class ClampedSampleReader {
public:
    ClampedSampleReader(const AudioSampleSource& source, std::int64_t totalSamples);

    const AudioSampleSource& source() const { return source_; }
    std::int64_t totalSamples() const { return totalSamples_; }

    // [begin, end) clamped to the recording, in a zero-filled buffer.
    std::vector<float> read(std::int64_t begin, std::int64_t end) const;
    // Mean square of [begin, end) clamped to the recording, accumulated in single precision;
    // `buffer` is scratch space reused across calls.
    float energy(std::int64_t begin, std::int64_t end, std::vector<float>& buffer) const;

private:
    const AudioSampleSource& source_;
    std::int64_t totalSamples_ = 0;
};

} // namespace sonqua
