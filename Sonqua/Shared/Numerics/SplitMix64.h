#pragma once

#include <cstdint>

namespace sonqua {

// The SplitMix64 generator: a 64-bit counter advanced by the golden-ratio increment, each value mixed
// by the published finalizer. Used on its own and to seed larger generators.
class SplitMix64 {
public:
    explicit SplitMix64(std::uint64_t seed) : state_(seed) {}

    std::uint64_t next();
    // A uniform double in [0, 1) from the top 53 bits of the next value.
    double nextDouble();
    // One standard-normal value from two steps: the cosine half of Box–Muller over u1 then u2, u1 raised
    // to 1e-12 so that the logarithm stays finite.
    float nextGaussian();

    std::uint64_t state() const { return state_; }

private:
    std::uint64_t state_;
};

} // namespace sonqua
