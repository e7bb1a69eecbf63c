#include "Sonqua/Shared/Numerics/SplitMix64.h"

#include <cmath>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(SplitMix64Test, SeedZeroGivesTheReferenceSequence) {
    SplitMix64 generator(0);
    EXPECT_EQ(generator.next(), 0xE220A8397B1DCDAFULL);
    EXPECT_EQ(generator.state(), 0x9E3779B97F4A7C15ULL);
}

TEST(SplitMix64Test, GaussiansTakeTwoStepsEachCosineHalfOnly) {
    SplitMix64 generator(0);
    const float expected[] = {-0.452758f, 2.650606f, -0.988604f};
    for (const float value : expected) {
        EXPECT_NEAR(generator.nextGaussian(), value, 1e-6f);
    }
    EXPECT_EQ(generator.state(), 6 * 0x9E3779B97F4A7C15ULL);
    SplitMix64 first(42);
    SplitMix64 second(42);
    first.nextGaussian();
    second.next();
    second.next();
    EXPECT_EQ(first.state(), second.state());
}

TEST(SplitMix64Test, AZeroFirstUniformIsRaisedSoTheValueStaysFinite) {
    // The seed whose first step is the value 0: mixing is a bijection, and its inverse at 0 is 0, so
    // the state after one step must be 0.
    SplitMix64 generator(0 - 0x9E3779B97F4A7C15ULL);
    SplitMix64 reference(0 - 0x9E3779B97F4A7C15ULL);
    ASSERT_EQ(reference.nextDouble(), 0.0);
    const double u2 = reference.nextDouble();
    const float value = generator.nextGaussian();
    EXPECT_TRUE(std::isfinite(value));
    EXPECT_FLOAT_EQ(value,
                    static_cast<float>(std::sqrt(-2.0 * std::log(1e-12)) * std::cos(6.283185307179586 * u2)));
}

} // namespace
} // namespace sonqua
