#include <cmath>
#include <limits>
#include <optional>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Shared/Recognition/ASRError.h"
#include "Sonqua/Vocabulary/CtcKeywordSpotter.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "tests/Sonqua/Vocabulary/VocabularyOf.h"

namespace sonqua {
namespace {

using tamsel::testing::vocabularyOf;
using Matrix = CtcKeywordSpotter::Matrix;
using Ids = std::optional<std::vector<int>>;
constexpr float spottingInfinity = std::numeric_limits<float>::infinity();
const float spottingLn2 = std::log(2.0f);

// Seven token classes and the blank, 7; no models: matrices only.
constexpr int spottingBlank = 7;

CtcKeywordSpotter matrixSpotter() {
    return CtcKeywordSpotter(CtcModels{.melSpectrogram = nullptr,
                                       .encoder = nullptr,
                                       .configuration = CtcModels::defaultConfiguration(),
                                       .vocabulary = {},
                                       .variant = CtcModelVariant::ctc110m},
                             spottingBlank);
}

// One frame per token in order, each token at `score` and everything else far below.
Matrix spokenTokens(const std::vector<int>& tokens, float score, int leadingBlanks = 0) {
    Matrix frames(static_cast<std::size_t>(leadingBlanks), std::vector<float>(8, -60.0f));
    for (auto& frame : frames) {
        frame[spottingBlank] = 0;
    }
    for (const int token : tokens) {
        std::vector<float> frame(8, -60.0f);
        frame[static_cast<std::size_t>(token)] = score;
        frames.push_back(frame);
    }
    return frames;
}

TEST(CtcSpottingTest, DetectionsCarryTheirFramesAndTimes) {
    const CtcKeywordSpotter spotter = matrixSpotter();
    const CustomVocabularyTerm term("Tamsel", std::nullopt, std::nullopt, std::nullopt, Ids{{1, 2}});
    const Matrix frames = spokenTokens({1, 2}, -0.5f, 3);
    const auto result = spotter.spotKeywordsFromLogProbs(frames, 0.08, vocabularyOf({term}), std::nullopt);
    EXPECT_EQ(result.logProbs, frames);
    EXPECT_EQ(result.totalFrames, 5);
    EXPECT_EQ(result.frameDuration, 0.08);
    ASSERT_EQ(result.detections.size(), 1u);
    const auto& detection = result.detections[0];
    EXPECT_EQ(detection.term, term);
    EXPECT_FLOAT_EQ(detection.score, -0.5f);
    EXPECT_EQ(detection.totalFrames, 5);
    EXPECT_EQ(detection.startFrame, 3);
    EXPECT_EQ(detection.endFrame, 5);
    EXPECT_DOUBLE_EQ(detection.startTime, 3 * 0.08);
    EXPECT_DOUBLE_EQ(detection.endTime, 5 * 0.08);

    // Without models there is no audio to search.
    EXPECT_THROW(spotter.spotKeywordsWithLogProbs({0.5f}, vocabularyOf({term}), std::nullopt), ASRError);
    // Nothing to search: the empty result.
    EXPECT_EQ(spotter.spotKeywordsFromLogProbs({}, 0.08, vocabularyOf({term}), std::nullopt),
              CtcKeywordSpotter::SpotKeywordsResult{});
}

TEST(CtcSpottingTest, ShortTermsAndTermsWithoutTokensAreLeftOutAndTheOthersSearched) {
    const CtcKeywordSpotter spotter = matrixSpotter();
    const Matrix frames = spokenTokens({1, 2}, -0.5f);
    const auto result = spotter.spotKeywordsFromLogProbs(
        frames, 0.08,
        vocabularyOf({
            // Two characters: shorter than the minimum of three.
            CustomVocabularyTerm("Ab", std::nullopt, std::nullopt, std::nullopt, Ids{{1, 2}}),
            CustomVocabularyTerm("none"),
            CustomVocabularyTerm("empty", std::nullopt, std::nullopt, std::nullopt, Ids{std::vector<int>{}}),
            // The decoder ids stand in for missing CTC ids; "é" is one character of two scalars.
            CustomVocabularyTerm("Abe\u0301", std::nullopt, std::nullopt, Ids{{1, 2}}),
            CustomVocabularyTerm("Tamsel", std::nullopt, std::nullopt, Ids{{5}}, Ids{{1, 2}}),
        }),
        std::nullopt);
    ASSERT_EQ(result.detections.size(), 2u);
    EXPECT_EQ(result.detections[0].term.text(), "Abe\u0301");
    EXPECT_EQ(result.detections[1].term.text(), "Tamsel");
}

TEST(CtcSpottingTest, LongTermsGetMoreRoomOnlyWithAThresholdGiven) {
    const CtcKeywordSpotter spotter = matrixSpotter();
    const std::vector<int> sevenTokens{0, 1, 2, 3, 4, 5, 6};
    const CustomVocabularyTerm term("Kubernetes", std::nullopt, std::nullopt, std::nullopt, Ids{sevenTokens});
    struct Case {
        float spokenScore;
        std::optional<float> minScore;
        bool found;
    };
    const Case cases[] = {
        // Without a threshold −15 applies, not −15 − 4.
        {-14.5f, std::nullopt, true},
        {-16.0f, std::nullopt, false},
        // With −10 the seven tokens get −14.
        {-14.5f, -10.0f, false},
        {-13.5f, -10.0f, true},
        {-16.0f, -15.0f, true},
    };
    for (const Case& c : cases) {
        const auto result = spotter.spotKeywordsFromLogProbs(spokenTokens(sevenTokens, c.spokenScore), 0.08,
                                                             vocabularyOf({term}), c.minScore);
        EXPECT_EQ(result.detections.size(), c.found ? 1u : 0u) << c.spokenScore;
    }
}

TEST(CtcSpottingTest, AConstrainedScoreSearchesOnlyItsWindow) {
    const CtcKeywordSpotter spotter = matrixSpotter();
    const Matrix frames = spokenTokens({1, 2, 3, 1, 2}, -0.5f);
    using Score = CtcKeywordSpotter::ConstrainedScore;
    struct Case {
        std::vector<int> tokens;
        int start;
        int end;
        Score expected;
    };
    const Case cases[] = {
        // The second "1, 2" only.
        {{1, 2}, 2, 5, {-0.5f, 3, 5}},
        // A negative start begins at frame 0; an end past the matrix stops at its end.
        {{1, 2}, -4, 99, {-0.5f, 0, 2}},
        // Three frames cannot hold four tokens.
        {{1, 2, 3, 1}, 1, 4, {-spottingInfinity, 1, 1}},
        {{}, 0, 5, {-spottingInfinity, 0, 0}},
        {{1}, 3, 3, {-spottingInfinity, 3, 3}},
        // No row is reachable: the first row wins with the lowest score per real token.
        {{90, 91, 92, 93}, -1, 5, {-3.4028235e38f / 4, 0, 0}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(spotter.ctcWordSpotConstrained(frames, c.tokens, c.start, c.end), c.expected)
            << c.start << " " << c.end;
    }
    // Wildcards alone score their maximum undivided.
    EXPECT_EQ(spotter.ctcWordSpotConstrained(frames, {-1}, 0, 5).score, 0.0f);
}

TEST(CtcSpottingTest, LogSoftmaxAndBlankBias) {
    struct Case {
        Matrix logits;
        int blankId;
        float temperature;
        float blankBias;
        Matrix expected;
    };
    const Case cases[] = {
        {{{0, 0}}, 1, 1.0f, 0.0f, {{-spottingLn2, -spottingLn2}}},
        {{{0, 0}}, 1, 1.0f, 0.5f, {{-spottingLn2, -spottingLn2 - 0.5f}}},
        // A blank outside the row takes no bias.
        {{{0, 0}}, 2, 1.0f, 0.5f, {{-spottingLn2, -spottingLn2}}},
        // The temperature divides first: 4 and 2 at 2 are 2 and 1.
        {{{4, 2}}, 5, 2.0f, 0.0f, {{-std::log(1 + std::exp(-1.0f)), -1 - std::log(1 + std::exp(-1.0f))}}},
        {{{}, {7}}, 0, 1.0f, 0.0f, {{}, {0}}},
    };
    for (const Case& c : cases) {
        const Matrix rows =
            CtcKeywordSpotter::applyLogSoftmax(c.logits, c.blankId, c.temperature, c.blankBias);
        ASSERT_EQ(rows.size(), c.expected.size());
        for (std::size_t t = 0; t < rows.size(); ++t) {
            ASSERT_EQ(rows[t].size(), c.expected[t].size());
            for (std::size_t k = 0; k < rows[t].size(); ++k) {
                EXPECT_NEAR(rows[t][k], c.expected[t][k], 1e-6f);
            }
        }
    }
}

TEST(CtcSpottingTest, TrimmingKeepsTheFramesOfTheValidSamples) {
    const Matrix full(188, std::vector<float>{0.0f});
    struct Case {
        int samples;
        std::size_t kept;
    };
    // ⌈100000 ÷ (240000 ÷ 188)⌉ = 79; at least one frame stays; a full window keeps all.
    for (const Case& c : {Case{100000, 79}, Case{1, 1}, Case{0, 1}, Case{240000, 188}, Case{239999, 188}}) {
        EXPECT_EQ(CtcKeywordSpotter::trimLogProbs(full, c.samples).size(), c.kept) << c.samples;
    }
    EXPECT_TRUE(CtcKeywordSpotter::trimLogProbs({}, 100).empty());
}

TEST(CtcSpottingTest, OverlappingWindowsAverageInTheProbabilityDomain) {
    EXPECT_EQ(CtcKeywordSpotter::averageLogProbs(-spottingInfinity, -spottingInfinity), -spottingInfinity);
    EXPECT_FLOAT_EQ(CtcKeywordSpotter::averageLogProbs(-1.5f, -spottingInfinity), -1.5f - spottingLn2);
    EXPECT_FLOAT_EQ(CtcKeywordSpotter::averageLogProbs(-spottingInfinity, -1.5f), -1.5f - spottingLn2);
    EXPECT_FLOAT_EQ(CtcKeywordSpotter::averageLogProbs(std::log(0.2f), std::log(0.6f)), std::log(0.4f));

    const float half = CtcKeywordSpotter::averageLogProbs(-1, -3);
    // The last two rows average with the next window's first two; its third row is appended. A
    // window whose rows are shorter shortens the averaged rows.
    const Matrix stitched = CtcKeywordSpotter::stitchWindows(
        {{{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}}, {}, {{-3, -3}, {-3, -3}, {-5, -5, -5}}}, 2);
    EXPECT_EQ(stitched, (Matrix{{-1, -1, -1}, {half, half}, {half, half}, {-5, -5, -5}}));
    // A window shorter than the overlap averages with the last rows it reaches and adds none.
    EXPECT_EQ(CtcKeywordSpotter::stitchWindows({{{-1}, {-1}, {-1}}, {{-3}}}, 2),
              (Matrix{{-1}, {-1}, {half}}));
    // No overlap: the windows follow each other.
    EXPECT_EQ(CtcKeywordSpotter::stitchWindows({{{-1}}, {{-3}}}, 0), (Matrix{{-1}, {-3}}));
}

} // namespace
} // namespace sonqua
