#pragma once

#include <cstdint>
#include <optional>

#include "Sonqua/Shared/Numerics/SplitMix64.h"

namespace sonqua {

// Murrel's seeded standard-normal draws: single-precision Box–Muller pairs from the top 24 bits of
// SplitMix64 outputs, u = ((output >> 40) + 1) × 2^−24 in (0, 1], the sine value kept for the next draw.
// A plain value, one per synthesis.
class MurrelNoiseGenerator {
public:
    // The seed that seed 0 stands for.
    static constexpr std::uint64_t defaultSeed = 0x9E3779B97F4A7C15ULL;

    explicit MurrelNoiseGenerator(std::uint64_t seed);

    float nextGaussian();

private:
    float nextUniform();

    SplitMix64 generator_;
    std::optional<float> pending_;
};

} // namespace sonqua
