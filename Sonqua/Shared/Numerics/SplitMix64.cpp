/*
 * Advances one 64-bit counter and derives integers, uniform doubles and normal floats from it.
 */
#include "Sonqua/Shared/Numerics/SplitMix64.h"

#include <algorithm>
#include <cmath>

namespace sonqua {

std::uint64_t SplitMix64::next() {
    state_ += 0x9E3779B97F4A7C15ULL;
    std::uint64_t mixed = state_;
    mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ULL;
    mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBULL;
    return mixed ^ (mixed >> 31);
}

double SplitMix64::nextDouble() {
    // The shift leaves an integer below 2^53, which a double holds exactly, so the largest result
    // is 1 − 2^-53 and 1 is not reached.
    return static_cast<double>(next() >> 11) * 0x1.0p-53;
}

float SplitMix64::nextGaussian() {
    const double u1 = std::max(nextDouble(), 1e-12);
    const double u2 = nextDouble();
    constexpr double twoPi = 6.283185307179586;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(twoPi * u2));
}

} // namespace sonqua
