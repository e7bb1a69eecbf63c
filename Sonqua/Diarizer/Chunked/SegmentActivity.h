#pragma once

#include <cstddef>
#include <vector>

namespace sonqua {

// Per-frame activity of the segmentation model's local speakers in one chunk, frame after frame:
// values[frame × speakers + speaker] is 1 when that speaker talks in that frame, else 0.
struct SegmentActivity {
    // The segmentation model's local speakers.
    static constexpr std::size_t localSpeakers = 3;

    std::size_t frames = 0;
    std::size_t speakers = localSpeakers;
    std::vector<float> values;

    float at(std::size_t frame, std::size_t speaker) const { return values[frame * speakers + speaker]; }

    friend bool operator==(const SegmentActivity&, const SegmentActivity&) = default;
};

} // namespace sonqua
