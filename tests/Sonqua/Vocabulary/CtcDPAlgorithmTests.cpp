#include "Sonqua/Vocabulary/CtcDPAlgorithm.h"

#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

using Matrix = CtcDPAlgorithm::Matrix;
using Occurrence = CtcDPAlgorithm::Occurrence;
constexpr float dpLowest = CtcDPAlgorithm::lowestScore;

// Classes a = 0, b = 1 and the blank, 2.
constexpr int tokenA = 0;
constexpr int tokenB = 1;
constexpr int dpBlank = 2;

TEST(CtcDPAlgorithmTest, TheExpandedSequenceSurroundsEveryPositionWithBlanks) {
    using Token = CtcDPAlgorithm::Token;
    using Blank = CtcDPAlgorithm::Blank;
    using Wildcard = CtcDPAlgorithm::Wildcard;
    EXPECT_EQ(CtcDPAlgorithm::buildExpandedSequence({7, -1}),
              (std::vector<CtcDPAlgorithm::ExpandedSymbol>{Blank{}, Token{7}, Blank{}, Wildcard{}, Blank{}}));
    EXPECT_EQ(CtcDPAlgorithm::buildExpandedSequence({}),
              std::vector<CtcDPAlgorithm::ExpandedSymbol>{Blank{}});
    EXPECT_EQ(CtcDPAlgorithm::nonWildcardCount({7, -1, 3, -1}), 2);
}

TEST(CtcDPAlgorithmTest, EqualTokensNeedABlankBetweenThemAndDifferentOnesDoNot) {
    const Matrix twoFrames{{-0.5f, -1.0f, -3.0f}, {-0.25f, -2.0f, -3.0f}};
    // The same token twice cannot be matched in two frames.
    EXPECT_EQ(CtcDPAlgorithm::fillDPTable(twoFrames, {tokenA, tokenA}, dpBlank).dp[2][2], dpLowest);
    EXPECT_TRUE(
        CtcDPAlgorithm::ctcWordSpotMultiple(twoFrames, {tokenA, tokenA}, -100, true, dpBlank).empty());
    // With a third frame the middle one goes to the blank.
    const Matrix threeFrames{{-0.5f, -1.0f, -3.0f}, {-4.0f, -4.0f, -0.125f}, {-0.25f, -2.0f, -3.0f}};
    EXPECT_FLOAT_EQ(CtcDPAlgorithm::fillDPTable(threeFrames, {tokenA, tokenA}, dpBlank).dp[3][2],
                    -0.5f - 0.125f - 0.25f);
    // Two different tokens skip the blank.
    const auto different = CtcDPAlgorithm::fillDPTable(twoFrames, {tokenA, tokenB}, dpBlank);
    EXPECT_FLOAT_EQ(different.dp[2][2], -0.5f - 2.0f);
    EXPECT_EQ(different.backtrack[2][2], 0);
    EXPECT_EQ(different.lastMatch[2][2], 2);
}

TEST(CtcDPAlgorithmTest, TheTablesHaveARowPerFramePlusOneAndColumnZeroIsFree) {
    const Matrix frames{{-1.0f, -2.0f, -0.5f}, {-1.0f, -2.0f, -0.5f}, {-1.0f, -2.0f, -0.5f}};
    const auto tables = CtcDPAlgorithm::fillDPTable(frames, {tokenA, tokenB}, dpBlank);
    ASSERT_EQ(tables.dp.size(), 4u);
    for (const auto& row : tables.dp) {
        ASSERT_EQ(row.size(), 3u);
        EXPECT_EQ(row[0], 0.0f);
    }
    // No path matches a position before enough frames have passed.
    EXPECT_EQ(tables.dp[0][1], dpLowest);
    EXPECT_EQ(tables.dp[1][2], dpLowest);
    EXPECT_EQ(tables.backtrack[1][2], 0);
    // Without frames the tables are one row; without tokens only column 0.
    const auto empty = CtcDPAlgorithm::fillDPTable(Matrix{}, {tokenA}, dpBlank);
    EXPECT_EQ(empty.dp, (Matrix{{0.0f, dpLowest}}));
    EXPECT_EQ(CtcDPAlgorithm::fillDPTable(frames, {}, dpBlank).dp, Matrix(4, std::vector<float>{0.0f}));
}

TEST(CtcDPAlgorithmTest, AnAllWildcardKeywordScoresZeroWithDivisorOne) {
    const Matrix frames(4, std::vector<float>{-1.0f, -2.0f, -0.5f});
    const auto single = CtcDPAlgorithm::fillDPTable(frames, {-1}, dpBlank);
    for (int t = 1; t <= 4; ++t) {
        EXPECT_EQ(single.dp[t][1], 0.0f) << t;
    }
    // Two wildcards need a blank between them; with the blank outside the rows it costs nothing.
    const auto twice = CtcDPAlgorithm::fillDPTable(frames, {-1, -1}, 9);
    EXPECT_EQ(twice.dp[2][2], dpLowest);
    EXPECT_EQ(twice.dp[3][2], 0.0f);
    EXPECT_EQ(twice.dp[4][2], 0.0f);
    // A run of equal scores: one occurrence, at its last row; the path stays on the wildcard
    // from the first frame.
    EXPECT_EQ(CtcDPAlgorithm::ctcWordSpotMultiple(frames, {-1}, 0, false, dpBlank),
              (std::vector<Occurrence>{{.score = 0, .startFrame = 0, .endFrame = 4}}));
}

TEST(CtcDPAlgorithmTest, AWildcardBetweenTokensTakesFramesAtNoCost) {
    // a, anything, anything, b: the wildcard takes the two middle frames without a blank.
    const Matrix frames{
        {-0.5f, -9.0f, -9.0f}, {-9.0f, -9.0f, -9.0f}, {-9.0f, -9.0f, -9.0f}, {-9.0f, -0.25f, -9.0f}};
    const auto tables = CtcDPAlgorithm::fillDPTable(frames, {tokenA, -1, tokenB}, dpBlank);
    EXPECT_FLOAT_EQ(tables.dp[4][3], -0.75f);
    EXPECT_EQ(tables.backtrack[4][3], 0);
    EXPECT_EQ(tables.lastMatch[4][3], 4);
    // One middle frame is enough; the score is per real token.
    const Matrix three{frames[0], frames[1], frames[3]};
    EXPECT_EQ(CtcDPAlgorithm::ctcWordSpotMultiple(three, {tokenA, -1, tokenB}, -1, true, dpBlank),
              (std::vector<Occurrence>{{.score = -0.375f, .startFrame = 0, .endFrame = 3}}));
}

TEST(CtcDPAlgorithmTest, ADetectionSpansTheFramesOnItsTokensHalfOpen) {
    // The token is certain in frames 4 to 6 and the blank everywhere else.
    Matrix frames(10, std::vector<float>{-10.0f, -10.0f, 0.0f});
    for (int f = 4; f <= 6; ++f) {
        frames[f] = {0.0f, -10.0f, -10.0f};
    }
    // Rows 7 to 10 score alike: the run yields its last row.
    EXPECT_EQ(CtcDPAlgorithm::ctcWordSpotMultiple(frames, {tokenA}, -5, true, dpBlank),
              (std::vector<Occurrence>{{.score = 0, .startFrame = 4, .endFrame = 7}}));
}

TEST(CtcDPAlgorithmTest, PeaksBelowTheThresholdYieldNothing) {
    Matrix frames(6, std::vector<float>{-3.0f, -3.0f, -0.1f});
    frames[2] = {-2.0f, -3.0f, -3.0f};
    const auto found = CtcDPAlgorithm::ctcWordSpotMultiple(frames, {tokenA}, -2.5f, false, dpBlank);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].startFrame, 2);
    EXPECT_EQ(found[0].endFrame, 3);
    // Neither a peak nor the best row reaches −1.
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple(frames, {tokenA}, -1.0f, false, dpBlank).empty());
    // Fewer frames than tokens, or no tokens: nothing.
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple(Matrix{frames[0]}, {tokenA, tokenB}, -100, false, dpBlank)
                    .empty());
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple(frames, {}, -100, false, dpBlank).empty());
    EXPECT_TRUE(CtcDPAlgorithm::ctcWordSpotMultiple(Matrix{}, {tokenA}, -100, false, dpBlank).empty());
}

TEST(CtcDPAlgorithmTest, TokensOutsideARowScoreTheLowestValueAndABlankOutsideItZero) {
    const Matrix frames{{-1.0f}, {-1.0f}};
    const auto tables = CtcDPAlgorithm::fillDPTable(frames, {5}, 7);
    EXPECT_EQ(tables.dp[1][1], dpLowest);
    // With the blank outside the rows staying on the blank costs nothing.
    const auto blankOutside = CtcDPAlgorithm::fillDPTable(frames, {0}, 7);
    EXPECT_FLOAT_EQ(blankOutside.dp[2][1], -1.0f);
}

TEST(CtcDPAlgorithmTest, OverlappingOccurrencesMerge) {
    struct Case {
        std::vector<Occurrence> occurrences;
        std::vector<Occurrence> merged;
    };
    const Case cases[] = {
        {{{-3, 10, 20}, {-2, 18, 30}}, {{-2, 18, 30}}},
        {{{-2, 10, 20}, {-3, 18, 30}}, {{-2, 10, 30}}},
        // Sorted by start first; touching ends merge, a gap does not.
        {{{-4, 20, 25}, {-1, 0, 20}, {-5, 26, 28}}, {{-1, 0, 25}, {-5, 26, 28}}},
        // An equal score keeps the earlier start; the later end wins.
        {{{-2, 5, 40}, {-2, 8, 12}}, {{-2, 5, 40}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CtcDPAlgorithm::mergeOverlaps(c.occurrences), c.merged);
    }
}

} // namespace
} // namespace sonqua
