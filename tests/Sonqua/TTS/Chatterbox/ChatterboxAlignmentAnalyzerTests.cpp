#include "Sonqua/TTS/Chatterbox/ChatterboxAlignmentAnalyzer.h"

#include <algorithm>
#include <optional>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

constexpr int eos = 6562;
constexpr float forbidden = -32768.0f;

// An analyzer over S text positions after two conditioning columns, and rows that peak where asked.
class AlignmentSteps {
public:
    explicit AlignmentSteps(int positions)
        : analyzer_{.textStart = 2, .textEnd = 2 + positions, .eosIndex = eos} {}

    // One step whose rows have `value` at text position `peak` (none: all zero); the logits it left.
    std::vector<float> step(std::optional<int> peak, std::optional<int> token, float value = 1.0f) {
        std::vector<float> row(static_cast<std::size_t>(analyzer_.textEnd + 3), 0.0f);
        if (peak) {
            row[static_cast<std::size_t>(analyzer_.textStart + *peak)] = value;
        }
        std::vector<std::vector<float>> rows{row};
        if (analyzer_.currFramePos == 0) {
            rows.push_back(row);
        }
        std::vector<float> logits(8194, 0.0f);
        analyzer_.step(logits, rows, token);
        return logits;
    }
    // Steps with the peak at 0 and fresh tokens until `frames` steps are taken.
    void advanceTo(int frames) {
        while (analyzer_.currFramePos < frames) {
            step(0, 100 + analyzer_.currFramePos);
        }
    }
    const ChatterboxAlignmentAnalyzer& analyzer() const { return analyzer_; }

private:
    ChatterboxAlignmentAnalyzer analyzer_;
};

bool forced(const std::vector<float>& logits) {
    return logits[eos] == 32768.0f && std::count(logits.begin(), logits.end(), forbidden) == 8193;
}
bool untouched(const std::vector<float>& logits) {
    return std::all_of(logits.begin(), logits.end(), [](float value) { return value == 0.0f; });
}

TEST(ChatterboxAlignmentAnalyzerTest, TwoPositionsCompleteAtOnceAndFiveNeverForbid) {
    AlignmentSteps two(2);
    EXPECT_TRUE(untouched(two.step(std::nullopt, 6561)));
    EXPECT_TRUE(two.analyzer().complete);
    EXPECT_EQ(two.analyzer().completedAt, 2);
    EXPECT_EQ(two.analyzer().alignment.size(), 2U);
    AlignmentSteps five(5);
    for (int step = 0; step < 4; ++step) {
        EXPECT_TRUE(untouched(five.step(0, 6561 + step))) << step;
    }
}

TEST(ChatterboxAlignmentAnalyzerTest, ARepeatedTokenForcesTheEndAtTheNextStep) {
    AlignmentSteps steps(10);
    EXPECT_EQ(steps.step(0, 6561)[eos], forbidden);
    // The start token and the first sampled token are never compared.
    EXPECT_EQ(steps.step(0, 6561)[eos], forbidden);
    EXPECT_FALSE(forced(steps.step(0, 7)));
    EXPECT_TRUE(forced(steps.step(0, 7)));
    EXPECT_FALSE(steps.analyzer().complete);
    EXPECT_EQ(steps.analyzer().generatedTokens, (std::vector<int>{6561, 6561, 7, 7}));
    for (int token = 0; token < 10; ++token) {
        steps.step(0, 20 + token);
    }
    EXPECT_EQ(steps.analyzer().generatedTokens.size(), 8U);
    EXPECT_EQ(steps.analyzer().generatedTokens.back(), 29);
}

TEST(ChatterboxAlignmentAnalyzerTest, LargeJumpsOfTheAttentionAreIgnored) {
    AlignmentSteps steps(20);
    steps.advanceTo(8);
    steps.step(7, 200);
    EXPECT_EQ(steps.analyzer().textPosition, 0);
    steps.step(6, 201);
    EXPECT_EQ(steps.analyzer().textPosition, 6);
    steps.step(2, 202);
    EXPECT_EQ(steps.analyzer().textPosition, 6);
    steps.step(3, 203);
    EXPECT_EQ(steps.analyzer().textPosition, 3);
    // Positions beyond the steps taken are not yet visible: a peak there reads as position 0.
    AlignmentSteps early(20);
    early.step(std::nullopt, 6561);
    early.step(5, 1);
    EXPECT_EQ(early.analyzer().alignment.back()[5], 0.0f);
    EXPECT_EQ(early.analyzer().textPosition, 0);
}

TEST(ChatterboxAlignmentAnalyzerTest, TheEndIsForbiddenUntilThePeakReachesTheLastThreePositions) {
    AlignmentSteps inside(6);
    inside.advanceTo(4);
    EXPECT_EQ(inside.step(2, 300)[eos], forbidden);
    AlignmentSteps near(6);
    near.advanceTo(4);
    EXPECT_TRUE(untouched(near.step(3, 300)));
    EXPECT_TRUE(near.analyzer().complete);
}

TEST(ChatterboxAlignmentAnalyzerTest, LingeringAtTheEndAfterCompletionForcesIt) {
    AlignmentSteps steps(6);
    steps.advanceTo(5);
    // The completion step itself is never a bad ending, however large its tail.
    EXPECT_TRUE(untouched(steps.step(5, 400, 50.0f)));
    ASSERT_TRUE(steps.analyzer().complete);
    EXPECT_TRUE(untouched(steps.step(5, 401, 2.5f)));
    EXPECT_TRUE(forced(steps.step(5, 402, 2.5f)));
}

TEST(ChatterboxAlignmentAnalyzerTest, AttentionBackInsideTheTextAfterCompletionForcesIt) {
    AlignmentSteps steps(8);
    steps.advanceTo(6);
    steps.step(5, 500);
    ASSERT_TRUE(steps.analyzer().complete);
    // Values at position 0 to S − 6 add up; the peak there is also a jump back ignored.
    for (int step = 0; step < 2; ++step) {
        steps.step(1, 501 + step, 2.5f);
    }
    EXPECT_TRUE(forced(steps.step(1, 510, 0.1f)));
}

TEST(ChatterboxAlignmentAnalyzerTest, CallsOutsideItsLimitsAreRefused) {
    ChatterboxAlignmentAnalyzer analyzer{.textStart = 4, .textEnd = 8};
    std::vector<float> logits(8194, 0.0f);
    EXPECT_THROW(analyzer.step(logits, {}, 1), std::invalid_argument);
    EXPECT_THROW(analyzer.step(logits, {{0.0f, 0.0f, 0.0f}}, 1), std::invalid_argument);
    std::vector<float> shortLogits(100, 0.0f);
    EXPECT_THROW(analyzer.step(shortLogits, {std::vector<float>(8)}, 1), std::invalid_argument);
    EXPECT_EQ(analyzer.currFramePos, 0);
}

} // namespace
} // namespace sonqua
