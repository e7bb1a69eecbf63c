#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Sonqua/Shared/Numerics/SplitMix64.h"

namespace sonqua {

// Seeded standard-normal noise: one Box–Muller cosine value per two SplitMix64 steps, the sine partner
// dropped, so that a seed fixes every draw on every machine. A plain value; copies are independent.
class StyleTTS2NoiseSource {
public:
    // The seed that seed 0 stands for.
    static constexpr std::uint64_t defaultSeed = 0xDEADBEEFCAFEBABEULL;

    explicit StyleTTS2NoiseSource(std::uint64_t seed);

    float nextGaussian();
    std::vector<float> nextGaussianArray(std::size_t count);

    std::uint64_t state() const { return generator_.state(); }

private:
    SplitMix64 generator_;
};

} // namespace sonqua
