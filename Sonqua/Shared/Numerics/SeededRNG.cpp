/*
 * Expands a seed into four state words, steps them with shifts, xors and rotations, and reduces
 * outputs to bounded integers.
 */
#include "Sonqua/Shared/Numerics/SeededRNG.h"

#include <bit>
#include <stdexcept>

#include "Sonqua/Shared/Numerics/SplitMix64.h"

namespace sonqua {

SeededRNG::SeededRNG(std::uint64_t seed) : state{} {
    SplitMix64 seeder(seed);
    for (std::uint64_t& word : state) {
        word = seeder.next();
    }
}

std::uint64_t SeededRNG::next() {
    const std::uint64_t result = std::rotl(state[1] * 5, 7) * 9;
    // Taken before state[1] changes below. The xors read words already updated above them, so
    // their order is part of the sequence.
    const std::uint64_t shifted = state[1] << 17;
    state[2] ^= state[0];
    state[3] ^= state[1];
    state[1] ^= state[2];
    state[0] ^= state[3];
    state[2] ^= shifted;
    state[3] = std::rotl(state[3], 45);
    return result;
}

std::uint32_t SeededRNG::nextBounded(std::uint32_t bound) {
    if (bound == 0) {
        throw std::invalid_argument("SeededRNG::nextBounded needs a bound above 0");
    }
    // Unsigned wrap-around makes 0U - bound equal 2^32 − bound. For a bound of 10 the threshold is
    // 6, so low halves 0 to 5 are redrawn and one call may advance the state several times.
    const std::uint32_t threshold = (0U - bound) % bound;
    while (true) {
        const auto product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(next())) * bound;
        if (static_cast<std::uint32_t>(product) >= threshold) {
            return static_cast<std::uint32_t>(product >> 32);
        }
    }
}

} // namespace sonqua
