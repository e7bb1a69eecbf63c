/*
 * Pins the integer arithmetic that turns sample counts into encoder frames and sample rates into
 * minimum lengths, along with the choice of punctuation tokens from a vocabulary. The cases sit at
 * rounding edges, below zero and at the limits of the 64-bit range.
 */
#include "Sonqua/Shared/ASRConstants.h"

#include <limits>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

TEST(ASRConstantsTests, EncoderFramesAreTheCeilingOfSamplesOverFrameSize) {
    // 240000 / 1280 is 187.5, which gives 188. Below zero the ceiling moves toward zero, so -1281
    // gives -1, not -2.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{
        {0, 0}, {1, 1}, {1280, 1}, {1281, 2}, {240000, 188}, {-1, 0}, {-1280, -1}, {-1281, -1}, {-2560, -2},
    };
    for (const auto& [samples, frames] : cases) {
        EXPECT_EQ(ASRConstants::calculateEncoderFrames(samples), frames) << samples;
    }
}

TEST(ASRConstantsTests, MinimumSamplesAreThreeTenthsOfTheRateTruncatedTowardZero) {
    constexpr auto max = std::numeric_limits<std::int64_t>::max();
    constexpr auto min = std::numeric_limits<std::int64_t>::min();
    // Multiplying the largest rate by 3 before dividing would overflow, and a double could not
    // hold these results exactly.
    const std::vector<std::pair<std::int64_t, std::int64_t>> cases{
        {16000, 4800},
        {44100, 13230},
        {0, 0},
        {1, 0},
        {7, 2},
        {-7, -2},
        {-1, 0},
        {max, 2767011611056432742},
        {min, -2767011611056432742}, // no overflow at the extremes
    };
    for (const auto& [rate, samples] : cases) {
        EXPECT_EQ(ASRConstants::minimumRequiredSamples(rate), samples) << rate;
    }
}

TEST(ASRConstantsTests, PunctuationIdsAllowOneLeadingMarkOrBlank) {
    // After the one allowed removal the whole remainder must be a listed mark, so ".." and ","
    // fail, as do the entries with nothing left.
    const std::unordered_map<int, std::string> vocabulary{
        {5, "\u2581."},
        {6, "?"},
        {7, " !"},
        {8, "\u2581a"},
        {9, "\u3002"},
        {10, "\uFF1F"},
        {11, "\u2581\uFF01"},
        {20, "\u2581\u2581."}, // two marks: only one is removed
        {21, ". "},            // nothing is removed at the end
        {22, "  ."},           // two blanks
        {23, "\u2581 ."},      // a mark, then a blank
        {24, "\u2581"},
        {25, ""},
        {26, ","},
        {27, ".."},
    };
    EXPECT_EQ(ASRConstants::punctuationTokenIds(vocabulary), (std::unordered_set<int>{5, 6, 7, 9, 10, 11}));
    EXPECT_TRUE(ASRConstants::punctuationTokenIds({}).empty());
}

} // namespace
} // namespace sonqua
