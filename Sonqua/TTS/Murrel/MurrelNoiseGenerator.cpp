/*
 * Produces Gaussian noise in pairs, so the same seed repeats the same sequence.
 */
#include "Sonqua/TTS/Murrel/MurrelNoiseGenerator.h"

#include <cmath>

namespace sonqua {

MurrelNoiseGenerator::MurrelNoiseGenerator(std::uint64_t seed) : generator_(seed == 0 ? defaultSeed : seed) {}

float MurrelNoiseGenerator::nextUniform() {
    // The + 1 excludes zero, whose logarithm would be infinite; the smallest value, 2^−24, limits
    // the radius to about 5.77.
    return static_cast<float>((generator_.next() >> 40) + 1) * 0x1.0p-24f;
}

float MurrelNoiseGenerator::nextGaussian() {
    if (pending_) {
        const float value = *pending_;
        pending_.reset();
        return value;
    }
    const float u1 = nextUniform();
    const float u2 = nextUniform();
    const float radius = std::sqrt(-2.0f * std::log(u1));
    const float theta = u2 * 6.283185f;
    pending_ = radius * std::sin(theta);
    return radius * std::cos(theta);
}

} // namespace sonqua
