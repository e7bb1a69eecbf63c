#include "Platform/Accelerate/Float16.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using platform::floatToHalf;
using platform::halfToFloat;

bool isHalfNaN(std::uint16_t bits) {
    return (bits & 0x7C00) == 0x7C00 && (bits & 0x03FF) != 0;
}

TEST(Float16Test, EveryHalfSurvivesARoundTripThroughSingle) {
    for (std::uint32_t bits = 0; bits <= 0xFFFF; ++bits) {
        const auto half = static_cast<std::uint16_t>(bits);
        const float single = halfToFloat(half);
        if (isHalfNaN(half)) {
            EXPECT_TRUE(std::isnan(single)) << std::hex << bits;
            EXPECT_TRUE(isHalfNaN(floatToHalf(single))) << std::hex << bits;
            continue;
        }
        EXPECT_EQ(floatToHalf(single), half) << std::hex << bits;
    }
}

TEST(Float16Test, RoundsToNearestWithTiesToEven) {
    struct Case {
        float value;
        std::uint16_t expected;
    };
    const Case cases[] = {
        {1.0f, 0x3C00},
        {-2.0f, 0xC000},
        {0.0f, 0x0000},
        {-0.0f, 0x8000},
        {1.0f + 0x1p-11f, 0x3C00},     // halfway between 1 and the next half: even stays
        {1.0f + 3 * 0x1p-11f, 0x3C02}, // halfway above an odd mantissa: rounds up to even
        {1.0f + 0x1p-11f + 0x1p-20f, 0x3C01},
        {65504.0f, 0x7BFF}, // the largest half
        {65519.99f, 0x7BFF},
        {65520.0f, 0x7C00}, // halfway to the next step rounds to infinity
        {1e10f, 0x7C00},
        {-1e10f, 0xFC00},
        {std::numeric_limits<float>::infinity(), 0x7C00},
        {0x1p-14f, 0x0400},            // the smallest normal
        {0x1p-14f - 0x1p-25f, 0x0400}, // rounds up into the normals
        {0x1p-24f, 0x0001},            // the smallest subnormal
        {0x1p-25f, 0x0000},            // halfway to it: ties to even zero
        {0x1p-25f + 0x1p-40f, 0x0001},
        {3 * 0x1p-25f, 0x0002}, // 1.5 steps: ties to even 2
        {-0x1p-30f, 0x8000},
        {std::numeric_limits<float>::denorm_min(), 0x0000},
    };
    for (const auto& c : cases)
        EXPECT_EQ(floatToHalf(c.value), c.expected) << c.value;
    EXPECT_TRUE(isHalfNaN(floatToHalf(std::numeric_limits<float>::quiet_NaN())));
    EXPECT_TRUE(isHalfNaN(floatToHalf(std::bit_cast<float>(0x7F80'0001u)))); // a payload only in low bits
}

#ifdef __FLT16_MAX__
// The compiler's own conversion rounds to nearest even too; compare across the whole range
// of single-precision patterns with a prime step.
TEST(Float16Test, AgreesWithTheCompilersConversion) {
    for (std::uint64_t bits = 0; bits <= 0xFFFF'FFFFu; bits += 997) {
        const float value = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
        if (std::isnan(value))
            continue;
        const auto reference = std::bit_cast<std::uint16_t>(static_cast<_Float16>(value));
        ASSERT_EQ(floatToHalf(value), reference) << std::hex << bits;
    }
}
#endif

TEST(Float16Test, StridedConversionsStepThroughBothBuffers) {
    const std::vector<float> source{1.0f, 99.0f, -0.5f, 99.0f, 65504.0f};
    std::vector<std::uint16_t> halves(6, 0xFFFF);
    platform::convertFloatToHalf(source.data(), 2, halves.data(), 2, 3);
    EXPECT_EQ(halves, (std::vector<std::uint16_t>{0x3C00, 0xFFFF, 0xB800, 0xFFFF, 0x7BFF, 0xFFFF}));

    std::vector<float> back(3);
    platform::convertHalfToFloat(halves.data(), 2, back.data(), 1, 3);
    EXPECT_EQ(back, (std::vector<float>{1.0f, -0.5f, 65504.0f}));
}

} // namespace
