/*
 * Exercises VBx refinement from warm-start labels to soft assignments, and the later step that
 * forces the speaker count into given bounds. Helpers build a configured VBxClustering, two
 * clearly separated speakers, and hand-made outputs, which let the bounds be tested without
 * running a refinement. Zero iterations expose the bare warm start; more iterations test
 * convergence. The fixture holds a log that the tests compare with the expected messages.
 */
#include "Sonqua/Diarizer/Offline/VBxClustering.h"

#include <cmath>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Sonqua/ASR/RecognizerLog.h"

namespace sonqua {
namespace {

using Rows = std::vector<std::vector<double>>;

// The default psi has four ones to match the four-dimensional rows used here; another length would
// trigger the fallback to unit variances.
VBxClustering vbx(int maxIterations, double tolerance = 1e-4,
                  std::vector<double> psi = std::vector<double>(4, 1.0)) {
    OfflineDiarizerConfig config;
    config.vbx.maxIterations = maxIterations;
    config.vbx.convergenceTolerance = tolerance;
    return VBxClustering(config, std::move(psi));
}

// Two well-separated speakers in 4 dimensions, `perSpeaker` rows each, the first speaker's rows first.
Rows twoSpeakers(std::size_t perSpeaker) {
    // A fixed seed makes repeated calls return identical rows, which lets tests compare separate
    // runs for equality. The braces below evaluate the noise calls from left to right, so each
    // value lands in the same column every time.
    std::mt19937 random(109);
    std::normal_distribution<double> noise(0, 0.3);
    Rows rows;
    // The centres are (8, -6, 4, 0) and its negative, about 21.5 apart with a spread of only 0.3,
    // so no row is in doubt.
    for (const double sign : {1.0, -1.0}) {
        for (std::size_t row = 0; row < perSpeaker; ++row) {
            rows.push_back({8 * sign + noise(random), -6 * sign + noise(random), 4 * sign + noise(random),
                            noise(random)});
        }
    }
    return rows;
}

class VBxClusteringTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture for every test, so the messages of one test are not mixed
    // with those of another.
    tamsel::testing::RecognizerLog log_{"OfflineVBx"};
};

TEST_F(VBxClusteringTest, TheWarmStartIsSmoothedBySeven) {
    const Rows features(3, std::vector<double>(4, 0.5));
    const VBxOutput two = vbx(0).refine(features, {0, 1, 1});
    ASSERT_EQ(two.gamma.size(), 3u);
    // The labelled cluster gets weight 7 and the others 0 before softmax: e^7 / (e^7 + 1) ≈
    // 0.999089. With three clusters the divisor becomes e^7 + 2, which gives 0.998180 and
    // 0.000910.
    EXPECT_NEAR(two.gamma[0][0], 0.999088948806, 1e-9);
    EXPECT_NEAR(two.gamma[0][1], 0.000911051194, 1e-9);
    EXPECT_TRUE(two.elbos.empty());
    // The mixture weights start out equal, even though the labels are split one to two.
    EXPECT_EQ(two.pi, (std::vector<double>{0.5, 0.5}));
    EXPECT_EQ(two.hardClusters, (std::vector<std::vector<int>>{{0, 1, 1}}));
    EXPECT_EQ(two.numClusters, 2);
    EXPECT_EQ(log_.messages(),
              (std::vector<std::string>{"VBx warm start clusters: 2 histogram: [0: 1, 1: 2]",
                                        "VBx mixture weights \u2013 min: 0.5, max: 0.5, count: 2"}));

    const VBxOutput three = vbx(0).refine(features, {2, 0, 1});
    EXPECT_NEAR(three.gamma[0][2], 0.998180, 1e-6);
    EXPECT_NEAR(three.gamma[0][0], 0.000910, 1e-6);
}

TEST_F(VBxClusteringTest, LabelsAreClampedToTheClustersThereAre) {
    const Rows features(2, std::vector<double>(4, 0.5));
    // Two distinct labels make two clusters, and label 5 is moved to the last index, 1. In the
    // same way {3, 3} below becomes a single cluster 0, and an empty label list puts every row in
    // one cluster.
    const VBxOutput clamped = vbx(0).refine(features, {0, 5});
    EXPECT_EQ(clamped.numClusters, 2);
    EXPECT_EQ(clamped.hardClusters.front(), (std::vector<int>{0, 1}));

    const VBxOutput single = vbx(5).refine(features, {3, 3});
    EXPECT_EQ(single.numClusters, 1);
    EXPECT_EQ(single.gamma, (Rows{{1}, {1}}));
    EXPECT_EQ(single.pi, std::vector<double>{1});
    const VBxOutput unlabelled = vbx(0).refine(features, {});
    EXPECT_EQ(unlabelled.numClusters, 1);
    EXPECT_EQ(unlabelled.gamma, (Rows{{1}, {1}}));
}

TEST_F(VBxClusteringTest, EmptyInputsGiveTheEmptyOutput) {
    // No rows at all return silently, while rows without columns return the same empty output and
    // log a message. The log is checked between the two calls to tell them apart.
    EXPECT_EQ(vbx(5).refine({}, {}), VBxOutput{});
    EXPECT_TRUE(log_.messages().empty());
    EXPECT_EQ(vbx(5).refine({{}, {}}, {0, 1}), VBxOutput{});
    EXPECT_EQ(log_.messages(), std::vector<std::string>{"VBx received empty feature vectors"});
}

TEST_F(VBxClusteringTest, RefinementSeparatesSpeakersAndStopsOnceTheElboSettles) {
    const Rows features = twoSpeakers(30);
    // A warm start that got three rows of each speaker wrong.
    std::vector<int> warmStart(60, 0);
    for (std::size_t row = 30; row < 60; ++row) {
        warmStart[row] = 1;
    }
    // Flips 0 to 1 and 1 to 0 for three rows on each side, so the final labels are right only if
    // refinement moves these rows back.
    for (const std::size_t wrong : {0u, 1u, 2u, 33u, 34u, 35u}) {
        warmStart[wrong] = 1 - warmStart[wrong];
    }
    const VBxOutput output = vbx(20).refine(features, warmStart);
    const std::vector<int>& labels = output.hardClusters.front();
    for (std::size_t row = 0; row < 60; ++row) {
        EXPECT_EQ(labels[row], row < 30 ? 0 : 1) << row;
    }
    ASSERT_GE(output.elbos.size(), 2u);
    ASSERT_LT(output.elbos.size(), 20u);
    const std::size_t last = output.elbos.size() - 1;
    // The last step is below the tolerance and each earlier one is not, which shows that the loop
    // stops at the first small change. The assertions above ensure that there are two values to
    // subtract and that the limit of 20 was not what ended the run.
    EXPECT_LT(std::abs(output.elbos[last] - output.elbos[last - 1]), 1e-4);
    for (std::size_t index = 1; index < last; ++index) {
        EXPECT_GE(std::abs(output.elbos[index] - output.elbos[index - 1]), 1e-4) << index;
    }
    EXPECT_NEAR(output.pi[0] + output.pi[1], 1, 1e-12);
    for (const auto& row : output.gamma) {
        EXPECT_NEAR(row[0] + row[1], 1, 1e-12);
    }
    // Without a tolerance every iteration runs.
    EXPECT_EQ(vbx(7, 0).refine(features, warmStart).elbos.size(), 7u);
}

TEST_F(VBxClusteringTest, AMismatchedPsiFallsBackToUnitVariances) {
    const Rows features = twoSpeakers(5);
    const std::vector<int> warmStart{0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    const VBxOutput fallback = vbx(5, 1e-4, std::vector<double>(100, 2.0)).refine(features, warmStart);
    // The log now holds only the first run, so the warning about the dimensions is its first
    // message. The result must equal a run with four ones; the 2.0 values are dropped, not cut
    // down to four.
    EXPECT_EQ(log_.messages().front(),
              "PLDA psi dimension (100) mismatches rho dimension (4); falling back to identity");
    EXPECT_EQ(fallback, vbx(5).refine(features, warmStart));
    // A variance of 0 counts as 1e-12.
    EXPECT_EQ(vbx(5, 1e-4, {0, 1, 1, 1}).refine(features, warmStart),
              vbx(5, 1e-4, {1e-12, 1, 1, 1}).refine(features, warmStart));
}

// Each argmax becomes a one-hot gamma row of six columns, so it must lie between 0 and 5. The
// cluster count comes from the length of pi instead, which lets a test make the two disagree.
VBxOutput counted(std::vector<int> argmaxes, std::vector<double> pi) {
    VBxOutput output;
    for (const int column : argmaxes) {
        std::vector<double> row(6, 0.0);
        row[static_cast<std::size_t>(column)] = 1;
        output.gamma.push_back(row);
    }
    output.pi = std::move(pi);
    output.numClusters = static_cast<std::int64_t>(output.pi.size());
    output.hardClusters = {argmaxes};
    return output;
}

TEST_F(VBxClusteringTest, ConstraintsReclusterToTheNearerBound) {
    const Rows training = twoSpeakers(5);
    const std::vector<double> fourActive{0.25, 0.25, 0.25, 0.25};
    struct Case {
        std::vector<int> argmaxes;
        int low;
        int high;
        std::int64_t target;
        std::int64_t detected;
    };
    // Two counts are checked, the distinct argmaxes first and then the active weights, always four
    // here. Case one reports 5 argmaxes. In case two the 2 argmaxes fit [1, 3], but the 4 weights
    // do not. In case three the 2 argmaxes miss [4, 6], although the weights fit. The target is
    // the bound that was crossed.
    const std::vector<Case> cases{
        {{0, 1, 2, 3, 4, 0, 1, 2, 3, 4}, 2, 3, 3, 5},
        {{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 1, 3, 3, 4},
        {{0, 0, 0, 0, 0, 1, 1, 1, 1, 1}, 4, 6, 4, 2},
    };
    for (const Case& item : cases) {
        const VBxOutput output = counted(item.argmaxes, fourActive);
        const VBxOutput adjusted = VBxClustering::applyConstraints(
            output, training, SpeakerCountConstraints{std::nullopt, item.low, item.high});
        EXPECT_TRUE(adjusted.wasAdjusted);
        EXPECT_EQ(adjusted.numClusters, item.target);
        EXPECT_EQ(adjusted.originalClusterCount, item.detected);
        EXPECT_EQ(adjusted.centroids.size(), static_cast<std::size_t>(item.target));
        // Re-clustering replaces labels and centroids but leaves gamma as it was, so gamma no
        // longer has to agree with the new cluster count.
        EXPECT_EQ(adjusted.gamma, output.gamma);
        EXPECT_EQ(log_.messages().back(), "Speaker count " + std::to_string(item.detected) +
                                              " outside bounds [" + std::to_string(item.low) + ", " +
                                              std::to_string(item.high) + "]; re-clustering to " +
                                              std::to_string(item.target));
    }
    // Both counts are 2 and inside [1, 3], so the output comes back unchanged, as it does when
    // there are no constraints.
    const VBxOutput within = counted({0, 0, 1, 1, 0, 1, 0, 1, 0, 1}, {0.5, 0.5});
    EXPECT_EQ(VBxClustering::applyConstraints(within, training, SpeakerCountConstraints{std::nullopt, 1, 3}),
              within);
    EXPECT_EQ(VBxClustering::applyConstraints(within, training, std::nullopt), within);
}

TEST_F(VBxClusteringTest, ATargetAtTheEmbeddingCountGivesEachItsOwnCluster) {
    const Rows training{{1, 0}, {0, 2}, {3, 3}};
    // One detected speaker is below the minimum of 4, but there are only three rows. Each row
    // becomes its own cluster with itself as centroid, while numClusters still reports the target
    // of 4, so it can exceed the number of centroids.
    const VBxOutput adjusted = VBxClustering::applyConstraints(counted({0, 0, 0}, {1}), training,
                                                               SpeakerCountConstraints{std::nullopt, 4, 5});
    EXPECT_EQ(adjusted.hardClusters.front(), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(adjusted.centroids, training);
    EXPECT_EQ(adjusted.numClusters, 4);
}

} // namespace
} // namespace sonqua
