/*
 * Pins the Gaussian streams of three seeds and ties the source to SplitMix64, whose state must
 * match after an equal number of steps. Array and single draws share one stream, so switching
 * between them does not change the values.
 */
#include "Sonqua/Shared/Numerics/StyleTTS2NoiseSource.h"

#include <array>
#include <cstdint>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Numerics/SplitMix64.h"

namespace sonqua {
namespace {

TEST(StyleTTS2NoiseSourceTest, SeedsGiveTheirPublishedStreams) {
    struct Case {
        std::uint64_t seed;
        std::array<float, 4> values;
    };
    // Seed 0 gives the same stream as 0xDEADBEEFCAFEBABE, so the two cannot be told apart by their
    // values.
    for (const Case& item : {Case{0, {-0.538383f, 0.871572f, -0.178760f, -2.530051f}},
                             Case{0xDEADBEEFCAFEBABEULL, {-0.538383f, 0.871572f, -0.178760f, -2.530051f}},
                             Case{1, {-0.0282497f, -0.227920f, 0.103091f, -0.506204f}}}) {
        StyleTTS2NoiseSource source(item.seed);
        for (float expected : item.values) {
            EXPECT_NEAR(source.nextGaussian(), expected, 1e-5) << item.seed;
        }
    }
}

TEST(StyleTTS2NoiseSourceTest, AnArrayIsTheSameDrawsInTurnAndEachTakesTwoSteps) {
    StyleTTS2NoiseSource single(7);
    StyleTTS2NoiseSource batch(7);
    const std::vector<float> values = batch.nextGaussianArray(3);
    ASSERT_EQ(values.size(), 3U);
    for (float value : values) {
        EXPECT_EQ(value, single.nextGaussian());
    }
    EXPECT_EQ(batch.state(), single.state());
    SplitMix64 steps(7);
    for (int step = 0; step < 6; ++step) {
        steps.next();
    }
    EXPECT_EQ(batch.state(), steps.state());
    EXPECT_TRUE(batch.nextGaussianArray(0).empty());
}

TEST(SplitMix64Test, DoublesComeFromTheTop53Bits) {
    SplitMix64 bits(0);
    SplitMix64 doubles(0);
    const std::uint64_t first = bits.next();
    // Dropping 11 of 64 bits leaves 53, which a double holds exactly; dividing by 2^53 gives at
    // most 1 - 2^-53, so 1.0 is never reached.
    EXPECT_EQ(doubles.nextDouble(), static_cast<double>(first >> 11) / 9007199254740992.0);
    EXPECT_LT(doubles.nextDouble(), 1.0);
}

} // namespace
} // namespace sonqua
