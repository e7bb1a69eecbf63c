#include "Sonqua/ASR/Paraformer/ParaformerTimestamps.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace sonqua {
namespace {

// One second at 16 kHz.
constexpr std::size_t secondOfSamples = 16000;

void expectSegments(const std::vector<TimestampedSegment>& actual,
                    const std::vector<TimestampedSegment>& expected) {
    ASSERT_EQ(actual.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(actual[i].text, expected[i].text) << i;
        EXPECT_NEAR(actual[i].startTime, expected[i].startTime, 1e-6) << expected[i].text;
        EXPECT_NEAR(actual[i].endTime, expected[i].endTime, 1e-6) << expected[i].text;
    }
}

TEST(ParaformerTimestampsTests, SilenceTimesEveryPieceFromThePreviousEnd) {
    // Weights of 0.25, three 20 ms steps each: fires at steps 3, 7, 11 and, with the tail, 15.
    const std::vector<float> alphas(5, 0.25f);
    const std::vector<float> silence(secondOfSamples, 0.0f);
    // Gaps of 80 ms: shorter than 0.1 s pieces take 0.1 s; the last takes 0.4 s.
    expectSegments(ParaformerTimestamps::segments({"ab@@", "\u2581cd", "ef@@"}, alphas, silence),
                   {{0.0, 0.2, "abcd"}, {0.2, 0.6, "ef"}});
    // One timed piece is given the typical length of 0.6 s.
    expectSegments(ParaformerTimestamps::segments({"\u2581\u4F60"}, std::vector<float>(3, 0.25f), silence),
                   {{0.0, 0.6, "\u4F60"}});
    EXPECT_TRUE(ParaformerTimestamps::segments({}, alphas, silence).empty());
    // No weight at all: two fires cannot be had even after rescaling.
    EXPECT_TRUE(ParaformerTimestamps::segments({"a"}, {}, silence).empty());
}

TEST(ParaformerTimestampsTests, PiecesSnapToABurstOfAtLeastThreeLoudFrames) {
    std::vector<float> audio(secondOfSamples, 0.0f);
    // Loud from 0.1 s to 0.3 s: smoothing widens it by one 10 ms frame on each side.
    std::fill(audio.begin() + 1600, audio.begin() + 4800, 0.5f);
    expectSegments(ParaformerTimestamps::segments({"a"}, std::vector<float>(3, 0.25f), audio),
                   {{0.09, 0.30, "a"}});

    // One loud first frame smooths to a run of two, which is too short.
    std::vector<float> click(secondOfSamples, 0.0f);
    std::fill(click.begin(), click.begin() + 160, 0.5f);
    expectSegments(ParaformerTimestamps::segments({"a"}, std::vector<float>(3, 0.25f), click),
                   {{0.0, 0.6, "a"}});
}

TEST(ParaformerTimestampsTests, NumericHelpers) {
    EXPECT_EQ(ParaformerTimestamps::percentile(std::vector<float>{4, 1, 3, 2}, 0.5f), 2.0f);
    EXPECT_EQ(ParaformerTimestamps::percentile(std::vector<float>{}, 0.5f), 0.0f);
    EXPECT_EQ(ParaformerTimestamps::percentile(std::vector<float>{5}, 0.1f), 5.0f);

    EXPECT_TRUE(ParaformerTimestamps::energyEnvelope(std::vector<float>(160, 1.0f), 16000, 0.01).empty());
    EXPECT_EQ(ParaformerTimestamps::energyEnvelope(std::vector<float>(161, 1.0f), 16000, 0.01),
              (std::vector<float>{1.0f}));
    // Root mean square of 3 and 4 over a hop of two; the partial hop is dropped.
    EXPECT_EQ(ParaformerTimestamps::energyEnvelope(std::vector<float>{3, -4, 3, 4, 9}, 200, 0.01),
              (std::vector<float>{3.5355339f, 3.5355339f}));

    EXPECT_EQ(ParaformerTimestamps::smooth(std::vector<float>{3, 6, 9, 0}, 3),
              (std::vector<float>{4.5f, 6, 5, 4.5f}));
    EXPECT_EQ(ParaformerTimestamps::smooth(std::vector<float>{3, 6, 9}, 3), (std::vector<float>{3, 6, 9}));
    EXPECT_EQ(ParaformerTimestamps::smooth(std::vector<float>{3, 6}, 1), (std::vector<float>{3, 6}));

    EXPECT_EQ(
        ParaformerTimestamps::cifWoHiddenFireIndices(std::vector<float>{0.5f, 0.5f, 2.5f, 0, 0}, 0.9999f),
        (std::vector<std::size_t>{1, 2, 3}));
}

} // namespace
} // namespace sonqua
