#pragma once

#include <cstddef>
#include <vector>

namespace sonqua {

// A frame of `frameLength` values holding the periodic Hann window of `windowLength` values (divisor
// windowLength, so its first value is 0 and it never reaches its own end) in the middle, starting at
// (frameLength − windowLength) / 2, zeros elsewhere. Single precision throughout, 2π as a float. Throws
// std::invalid_argument when the window is longer than the frame.
std::vector<float> centredPeriodicHannWindow(std::size_t windowLength, std::size_t frameLength);

} // namespace sonqua
