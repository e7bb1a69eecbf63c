/*
 * Draws normal noise from a SplitMix64 generator with its own Box–Muller step, singly or in
 * arrays.
 */
#include "Sonqua/Shared/Numerics/StyleTTS2NoiseSource.h"

#include <cmath>
#include <limits>

namespace sonqua {

// Seed 0 and defaultSeed therefore give the same sequence.
StyleTTS2NoiseSource::StyleTTS2NoiseSource(std::uint64_t seed) : generator_(seed == 0 ? defaultSeed : seed) {}

float StyleTTS2NoiseSource::nextGaussian() {
    // A uniform of exactly 0 would make the logarithm infinite.
    constexpr double smallestNormal = std::numeric_limits<double>::min();
    double u1 = generator_.nextDouble();
    double u2 = generator_.nextDouble();
    // Only an exact 0 is replaced, whereas SplitMix64::nextGaussian raises any u1 below 1e-12, so
    // the two differ on such draws.
    if (u1 == 0) {
        u1 = smallestNormal;
    }
    if (u2 == 0) {
        u2 = smallestNormal;
    }
    constexpr double twoPi = 6.283185307179586;
    return static_cast<float>(std::sqrt(-2.0 * std::log(u1)) * std::cos(twoPi * u2));
}

// Values come in draw order, so one call for 4 equals two calls for 2.
std::vector<float> StyleTTS2NoiseSource::nextGaussianArray(std::size_t count) {
    std::vector<float> values;
    values.reserve(count);
    for (std::size_t index = 0; index < count; ++index) {
        values.push_back(nextGaussian());
    }
    return values;
}

} // namespace sonqua
