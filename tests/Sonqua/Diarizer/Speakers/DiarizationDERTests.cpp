/*
 * Pins down the diarization error rate and the assignment solver with inputs small enough to work
 * out by hand. The rate is computed by laying reference and hypothesis segments on a frame grid,
 * mapping hypothesis speakers to reference speakers and summing missed, false and confused time.
 * The solver tests cover minimum cost on square matrices and maximum score on rectangular ones,
 * including ties, NaN and refused input.
 */
#include "Sonqua/Diarizer/Speakers/DiarizationDER.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Speakers/HungarianAssignment.h"

namespace sonqua {
namespace {

using Segments = std::vector<DERSpeakerSegment>;

// Compares the three kinds of error and the reference speech in seconds. The tolerance absorbs the
// rounding of decimal steps such as 0.01 and is far below one frame.
void expectSeconds(const DERResult& result, double miss, double falseAlarm, double confusion, double total) {
    EXPECT_NEAR(result.miss, miss, 1e-9);
    EXPECT_NEAR(result.falseAlarm, falseAlarm, 1e-9);
    EXPECT_NEAR(result.confusion, confusion, 1e-9);
    EXPECT_NEAR(result.totalRefSpeech, total, 1e-9);
}

TEST(DiarizationDERTest, AnIdenticalHypothesisHasNoError) {
    const DERResult result = DiarizationDER::compute({{"A", 0, 10}}, {{"x", 0, 10}}, 0.01, 0);
    EXPECT_EQ(result.der, 0);
    // Frames 0 to 999 of the 1001 on the grid.
    expectSeconds(result, 0, 0, 0, 10.0);
    EXPECT_EQ(result.mapping, (std::map<std::string, std::string>{{"x", "A"}}));
}

TEST(DiarizationDERTest, EmptySidesScoreNothingOrOnlyFalseAlarms) {
    EXPECT_EQ(DiarizationDER::compute({}, {}, 0.01, 0), DERResult{});
    const DERResult onlyHypothesis = DiarizationDER::compute({}, {{"x", 1, 3}}, 0.01, 0);
    // Without reference speech there is nothing to divide by, so the rate stays 0 although 2 s of
    // false alarm are reported.
    EXPECT_EQ(onlyHypothesis.der, 0);
    expectSeconds(onlyHypothesis, 0, 2.0, 0, 0);
    EXPECT_TRUE(onlyHypothesis.mapping.empty());
    // Segments that end before they start take no frames but still name a speaker.
    const DERResult backwards = DiarizationDER::compute({{"A", 5, 5}}, {{"x", 4, 2}}, 0.01, 0);
    expectSeconds(backwards, 0, 0, 0, 0);
    EXPECT_TRUE(backwards.mapping.empty());
}

TEST(DiarizationDERTest, OnlyOneOfTwoOverlappingHypothesesIsMapped) {
    // Both hypotheses share 6 s with A, and the tie goes to x. From 4 to 6 s y is one voice too
    // many, a false alarm of 2 s. From 6 to 10 s y speaks alone in A's place, a confusion of 4 s.
    // That makes 6 / 10 = 0.6.
    const DERResult result = DiarizationDER::compute({{"A", 0, 10}}, {{"x", 0, 6}, {"y", 4, 10}}, 0.01, 0);
    expectSeconds(result, 0, 2.0, 4.0, 10.0);
    EXPECT_NEAR(result.der, 0.6, 1e-9);
    EXPECT_EQ(result.mapping, (std::map<std::string, std::string>{{"x", "A"}}));
}

TEST(DiarizationDERTest, AHypothesisSpeakerThatNeverOverlapsStaysUnmapped) {
    // A segment's end is not part of it, so y, which starts at 10 where B ends, shares no frame
    // with B. Its 2 s are false alarms against 10 s of speech.
    const DERResult result = DiarizationDER::compute({{"A", 0, 5}, {"B", 5, 10}},
                                                     {{"x", 0, 5}, {"y", 10, 12}, {"z", 5, 10}}, 0.01, 0);
    EXPECT_EQ(result.mapping, (std::map<std::string, std::string>{{"x", "A"}, {"z", "B"}}));
    expectSeconds(result, 0, 2.0, 0, 10.0);
    EXPECT_NEAR(result.der, 0.2, 1e-9);
}

TEST(DiarizationDERTest, TheCollarLeavesBoundariesUnscored) {
    const DERResult result = DiarizationDER::compute({{"A", 0, 10}}, {{"x", 0, 10}}, 0.01, 0.5);
    // Half the collar, 0.25 s, is lost inside each end of the segment, which leaves 10 - 2 * 0.25
    // = 9.5 s.
    expectSeconds(result, 0, 0, 0, 9.5);
    EXPECT_EQ(result.der, 0);
    // A hypothesis late by less than the half collar loses nothing.
    const DERResult late = DiarizationDER::compute({{"A", 0, 10}}, {{"x", 0.2, 10}}, 0.01, 0.5);
    EXPECT_EQ(late.der, 0);
    const DERResult scored = DiarizationDER::compute({{"A", 0, 10}}, {{"x", 0.2, 10}}, 0.01, 0);
    // The same late start without a collar counts as 0.2 s missed.
    expectSeconds(scored, 0.2, 0, 0, 10.0);
}

TEST(DiarizationDERTest, ArgumentsWithoutAMeaningAreRefused) {
    const Segments ref{{"A", 0, 10}};
    // Returns the text of the refusal, or "accepted" when nothing was thrown. An exception of
    // another type is not caught and fails the test.
    const auto message = [&](double frameStep, double collar, const Segments& segments) {
        try {
            DiarizationDER::compute(segments, segments, frameStep, collar);
        } catch (const std::invalid_argument& error) {
            return std::string(error.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(message(0, 0, ref), "frameStep must be greater than 0, got 0.0");
    EXPECT_EQ(message(-0.01, 0, ref), "frameStep must be greater than 0, got -0.01");
    // NaN compares false with everything, so a plain "<= 0" check would let it through.
    EXPECT_EQ(message(std::nan(""), 0, ref), "frameStep must be greater than 0, got nan");
    EXPECT_EQ(message(0.01, -1, ref), "collar must be 0 or more, got -1.0");
    EXPECT_EQ(message(0.01, std::nan(""), ref), "collar must be 0 or more, got nan");
    EXPECT_EQ(message(0.01, 0, {{"A", 0, std::numeric_limits<double>::infinity()}}),
              "segments end at inf s, too far out for a frame grid of step 0.01");
    // A finite end can be too far as well: 1e15 s in steps of 0.01 would take 1e17 frames.
    EXPECT_EQ(message(0.01, 0, {{"A", 0, 1e15}}),
              "segments end at 1000000000000000.0 s, too far out for a frame grid of step 0.01");
    // An endless collar leaves nothing to score.
    EXPECT_EQ(message(0.01, std::numeric_limits<double>::infinity(), ref), "accepted");
}

TEST(HungarianAssignmentTest, SolvesSquareCostsWithTiesToTheLowestColumn) {
    // The costs are stored row by row and the result gives each row's column. Taking columns 1 and
    // 0 costs 1 + 2 = 3, the diagonal 4 + 3 = 7.
    EXPECT_EQ(HungarianAssignment::solve(std::vector<std::int64_t>{4, 1, 2, 3}, 2), (std::vector<int>{1, 0}));
    EXPECT_EQ(HungarianAssignment::solve(std::vector<std::int64_t>(16, 7), 4),
              (std::vector<int>{0, 1, 2, 3}));
    EXPECT_TRUE(HungarianAssignment::solve({}, 0).empty());
    // The greedy choice of row 0 (column 0) is not the optimum.
    EXPECT_EQ(HungarianAssignment::solve(std::vector<std::int64_t>{1, 2, 9, 2, 9, 9, 9, 9, 1}, 3),
              (std::vector<int>{1, 0, 2}));
    // Three values cannot fill a matrix of 2 by 2.
    EXPECT_THROW(HungarianAssignment::solve(std::vector<std::int64_t>{1, 2, 3}, 2), std::invalid_argument);
}

TEST(HungarianAssignmentTest, MaxScoreAssignment) {
    struct Case {
        std::vector<std::vector<double>> scores;
        std::vector<int> assignment;
    };
    const double nan = std::nan("");
    // Each result gives a row's column, or -1 for a row left without one. In the second case three
    // rows compete for two columns: rows 0 and 2 reach 0.9 + 0.7 = 1.6, more than any other pair,
    // so row 1 goes without.
    const std::vector<Case> cases{
        {{{0.9, 0.1}, {0.8, 0.7}}, {0, 1}},
        {{{0.9, 0.1}, {0.8, 0.2}, {0.85, 0.7}}, {0, -1, 1}},
        {{{0.1, 0.9, 0.5}}, {1}},
        // A NaN counts as one below the smallest score, so row 0 gives up column 1 for it.
        {{{0.5, nan}, {0.4, 0.45}}, {0, 1}},
        {{{nan, 0.5}, {0.4, 0.45}}, {1, 0}},
        {{{nan, nan}}, {0}},
        {{{}, {}}, {-1, -1}},
        {{}, {}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(HungarianAssignment::maxScoreAssignment(item.scores), item.assignment);
    }
}

TEST(HungarianAssignmentTest, RaggedOrTooWidelySpreadScoresAreRefused) {
    // Rows both shorter and longer than the first are refused.
    EXPECT_THROW(HungarianAssignment::maxScoreAssignment({{0.1, 0.2}, {0.3}}), std::invalid_argument);
    EXPECT_THROW(HungarianAssignment::maxScoreAssignment({{0.1}, {0.3, 0.4}}), std::invalid_argument);
    // A spread of 2e13 between the largest and smallest score is refused, while the 2e12 of the
    // next check is still solved.
    EXPECT_THROW(HungarianAssignment::maxScoreAssignment({{1e13, -1e13}}), std::invalid_argument);
    EXPECT_EQ(HungarianAssignment::maxScoreAssignment({{1e12, -1e12}, {0, 0}}), (std::vector<int>{0, 1}));
}

} // namespace
} // namespace sonqua
