/*
 * Writes a raised-cosine window into the middle of a zero-filled frame.
 */
#include "Sonqua/Shared/Numerics/CentredHannWindow.h"

#include <cmath>
#include <stdexcept>

namespace sonqua {

std::vector<float> centredPeriodicHannWindow(std::size_t windowLength, std::size_t frameLength) {
    if (windowLength > frameLength) {
        throw std::invalid_argument("Hann window longer than its frame");
    }
    std::vector<float> frame(frameLength, 0.0f);
    // An odd difference rounds down, so the extra zero falls at the end: a window of 4 in a frame
    // of 7 starts at index 1 and leaves 2 zeros behind it.
    const std::size_t offset = (frameLength - windowLength) / 2;
    constexpr float twoPi = 6.283185f;
    const float length = static_cast<float>(windowLength);
    for (std::size_t i = 0; i < windowLength; ++i) {
        frame[offset + i] = 0.5f * (1.0f - std::cos(static_cast<float>(i) * twoPi / length));
    }
    return frame;
}

} // namespace sonqua
