/*
 * Pins a seeded generator to fixed outputs and checks its bounded draws by redoing the arithmetic
 * beside it. Two generators with one seed run in step, and comparing them afterwards shows whether
 * both used the same number of outputs.
 */
#include "Sonqua/Shared/Numerics/SeededRNG.h"

#include <array>
#include <cstdint>
#include <stdexcept>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Numerics/SplitMix64.h"

namespace sonqua {
namespace {

TEST(SeededRNGTest, SeedsXoshiroFromSplitMix64AndMatchesTheReferenceOutputs) {
    SplitMix64 splitMix(0);
    EXPECT_EQ(splitMix.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(splitMix.next(), 0x6E789E6AA1B965F4ULL);

    SeededRNG generator(0);
    // The four state words are the first four SplitMix64 outputs for the same seed, in order.
    EXPECT_EQ(generator.state, (std::array<std::uint64_t, 4>{0xE220A8397B1DCDAFULL, 0x6E789E6AA1B965F4ULL,
                                                             0x06C45D188009454FULL, 0xF88BB8A8724C81ECULL}));
    EXPECT_EQ(generator.next(), 0x99EC5F36CB75F2B4ULL);
    EXPECT_EQ(generator.next(), 0xBF6E1F784956452AULL);

    SeededRNG same(0);
    same.next();
    same.next();
    EXPECT_EQ(same, generator);
    EXPECT_NE(SeededRNG(1).state, SeededRNG(0).state);
}

TEST(SeededRNGTest, BoundedDrawsStayInRangeAndRejectTheBiasedLowProducts) {
    SeededRNG generator(92);
    for (int draw = 0; draw < 1000; ++draw) {
        EXPECT_LT(generator.nextBounded(16777217), 16777217U);
    }
    EXPECT_EQ(SeededRNG(5).nextBounded(1), 0U);
    EXPECT_THROW(SeededRNG(5).nextBounded(0), std::invalid_argument);

    // A bound just over half the range rejects nearly half the draws: each accepted draw is the high
    // half of the product of one 32-bit output, and the rejected ones are skipped.
    constexpr std::uint32_t bound = 0x80000001U;
    // Unsigned wrap makes 0 - bound equal 2^32 - bound, so this is 2^32 mod bound, here
    // 0x7FFFFFFF.
    const std::uint32_t threshold = (0U - bound) % bound;
    SeededRNG reference(7);
    SeededRNG drawn(7);
    for (int draw = 0; draw < 200; ++draw) {
        std::uint64_t product = 0;
        do {
            // Just the low 32 bits of each output enter the product.
            product = static_cast<std::uint64_t>(static_cast<std::uint32_t>(reference.next())) * bound;
        } while (static_cast<std::uint32_t>(product) < threshold);
        EXPECT_EQ(drawn.nextBounded(bound), static_cast<std::uint32_t>(product >> 32));
    }
    // Equal states prove that each try, rejected or not, costs exactly one output.
    EXPECT_EQ(drawn, reference);
}

} // namespace
} // namespace sonqua
