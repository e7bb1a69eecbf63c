#pragma once

#include <cstdint>

namespace sonqua {

// One decoded piece on the recording's frame axis: what long-audio windows produce and what
// merging and seam repair consume.
struct DecodedToken {
    // The vocabulary id of the piece.
    int token = 0;
    // Global encoder frame (1280 samples, 0.08 s) counted from the recording's first sample.
    std::int64_t timestamp = 0;
    float confidence = 0;
    // Frames, as the decoder reported them; 0 when it gave no usable durations.
    std::int64_t duration = 0;

    friend bool operator==(const DecodedToken&, const DecodedToken&) = default;
};

} // namespace sonqua
