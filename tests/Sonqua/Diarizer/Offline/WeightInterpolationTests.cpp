/*
 * Checks that a list of weights is resampled linearly between two lengths fixed at construction,
 * that equal lengths change nothing, and that unusable lengths or inputs throw.
 */
#include "Sonqua/Diarizer/Offline/WeightInterpolation.h"

#include <numeric>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

using WeightInterpolation::InterpolationCoefficients;

TEST(WeightInterpolationTest, ResamplesLinearlyHoldingTheEnds) {
    // The expected values put output i at input position (i + 0.5) × in / out − 0.5, held within
    // the list. From 4 to 8, output 1 sits at 0.25 and output 0 at −0.25, which is held at 0.
    const struct {
        std::vector<float> values;
        std::size_t outputLength;
        std::vector<float> expected;
    } cases[] = {
        {{0, 1, 2, 3}, 8, {0, 0.25f, 0.75f, 1.25f, 1.75f, 2.25f, 2.75f, 3}},
        {{0, 2, 4, 6, 8, 10, 12, 14}, 4, {1, 5, 9, 13}},
        {{7}, 3, {7, 7, 7}},
        {{1, 2, 3}, 3, {1, 2, 3}},
    };
    for (const auto& c : cases) {
        const auto output = InterpolationCoefficients(c.values.size(), c.outputLength).interpolate(c.values);
        ASSERT_EQ(output.size(), c.expected.size());
        for (std::size_t i = 0; i < output.size(); ++i) {
            EXPECT_FLOAT_EQ(output[i], c.expected[i])
                << c.values.size() << " to " << c.outputLength << " at " << i;
        }
    }
    std::vector<float> weights(589);
    std::iota(weights.begin(), weights.end(), 0.0f);
    // Compared exactly, not within a tolerance: equal lengths must give back the same floats.
    EXPECT_EQ(InterpolationCoefficients(589, 589).interpolate(weights), weights);
}

TEST(WeightInterpolationTest, EmptyLengthsAndShortInputAreRefused) {
    EXPECT_TRUE(InterpolationCoefficients(4, 8).interpolate({}).empty());
    // Two values for a length of four throw, whereas the empty list above gives an empty result.
    EXPECT_THROW(InterpolationCoefficients(4, 8).interpolate({1, 2}), std::invalid_argument);
    EXPECT_THROW(InterpolationCoefficients(0, 8), std::invalid_argument);
    EXPECT_THROW(InterpolationCoefficients(4, 0), std::invalid_argument);
}

} // namespace
} // namespace sonqua
