/*
 * Feeds small tables of frames and weights to the integrate-and-fire step and compares the
 * embeddings and fire frames it returns, then checks how frame counts map to encoder buckets.
 */
#include "Sonqua/ASR/Paraformer/ParaformerCif.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/ASR/Paraformer/ParaformerConfig.h"

namespace sonqua {
namespace {

// Each entry is a different power of ten, so a wrong weight or frame shows in the sum:
// weighted(0.6f, 0.4f) is about {40.6, 406}.
const std::vector<float> x0{1.0f, 10.0f};
const std::vector<float> x1{100.0f, 1000.0f};

std::vector<float> weighted(float a, float b) {
    return {a * x0[0] + b * x1[0], a * x0[1] + b * x1[1]};
}

TEST(ParaformerCifTests, FiresOneEmbeddingEachTimeTheWeightReachesOne) {
    struct Case {
        const char* name;
        std::vector<std::vector<float>> rows;
        std::vector<float> alphas;
        std::vector<std::vector<float>> embeds;
        std::vector<std::size_t> fireFrames;
    };
    // With weights 0.6 and 0.6 the sum reaches one in frame 1: 0.4 of x1 completes the token and
    // 0.2 carries over. The tail is one more step, numbered after the last frame, that adds weight
    // but no embedding. A frame fires at most once, so 2.5 leaves 1.5 for the tail.
    const std::vector<Case> cases{
        {"no frames", {}, {}, {}, {}},
        {"the rest of the second frame carries", {x0, x1}, {0.6f, 0.6f}, {weighted(0.6f, 0.4f)}, {1}},
        {"the tail completes a token", {x0, x1}, {0.3f, 0.3f}, {weighted(0.3f, 0.3f)}, {2}},
        {"exactly one fires", {x0, x1}, {0.5f, 0.5f}, {weighted(0.5f, 0.5f)}, {1}},
        {"one heavy frame fires once, the tail once more",
         {x0},
         {2.5f},
         {weighted(1.0f, 0), weighted(1.5f, 0)},
         {0, 1}},
        {"weights beyond the frames are ignored", {x0}, {0.2f, 5.0f}, {}, {}},
    };
    for (const Case& item : cases) {
        const ParaformerCif::Result result =
            ParaformerCif::integrateAndFireWithFireFrames(item.rows, item.alphas);
        // Ends the test on a count mismatch, since the loop below indexes both lists.
        ASSERT_EQ(result.embeds.size(), item.embeds.size()) << item.name;
        for (std::size_t k = 0; k < item.embeds.size(); ++k) {
            for (std::size_t d = 0; d < 2; ++d) {
                EXPECT_NEAR(result.embeds[k][d], item.embeds[k][d], 1e-3f) << item.name << " token " << k;
            }
        }
        EXPECT_EQ(result.fireFrames, item.fireFrames) << item.name;
    }
}

TEST(ParaformerCifTests, ANaNWeightFires) {
    const auto result = ParaformerCif::integrateAndFireWithFireFrames(
        {x0, x1}, {std::numeric_limits<float>::quiet_NaN(), 0.1f});
    // NaN stays in the running sum, so both frames and the tail fire.
    EXPECT_EQ(result.fireFrames, (std::vector<std::size_t>{0, 1, 2}));
}

TEST(ParaformerCifTests, RejectsFramesItCannotWeigh) {
    EXPECT_THROW(ParaformerCif::integrateAndFireWithFireFrames({x0, x1}, {0.5f}), std::invalid_argument);
    EXPECT_THROW(ParaformerCif::integrateAndFireWithFireFrames({x0, {1.0f}}, {0.5f, 0.5f}),
                 std::invalid_argument);
}

TEST(ParaformerConfigTests, PicksTheFirstBucketThatHoldsTheFrames) {
    // Counts above the largest bucket get 1800 and no error, so 5000 frames do not fit the bucket
    // returned.
    const std::vector<std::pair<std::size_t, std::size_t>> cases{
        {0, 128}, {1, 128}, {128, 128}, {129, 256}, {512, 512}, {1025, 1800}, {5000, 1800}};
    for (const auto& [frames, bucket] : cases) {
        EXPECT_EQ(ParaformerConfig::pickEncoderBucket(frames), bucket) << frames;
    }
}

} // namespace
} // namespace sonqua
