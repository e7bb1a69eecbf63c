#pragma once

#include <array>
#include <cstdint>

namespace sonqua {

// The xoshiro256** generator with its four state words seeded by the first four outputs of
// SplitMix64 from the seed: a fixed seed gives the same sequence on every machine. A plain value,
// not safe for concurrent use.
class SeededRNG {
public:
    explicit SeededRNG(std::uint64_t seed);

    // 64 random bits; advances the state.
    std::uint64_t next();
    // A uniform integer in [0, bound) from the low 32 bits of next(), by multiply and reject: draws
    // again while the product's low half is below (2^32 − bound) mod bound. Throws
    // std::invalid_argument for a bound of 0, an empty range.
    std::uint32_t nextBounded(std::uint32_t bound);

    // s0, s1, s2, s3.
    std::array<std::uint64_t, 4> state;

    friend bool operator==(const SeededRNG&, const SeededRNG&) = default;
};

} // namespace sonqua
