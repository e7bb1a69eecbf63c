/*
 * Checks the steps that settle how many speakers there are and which cluster each embedding gets:
 * resolving the requested counts, seeded k-means, and assignment with distinct clusters inside a
 * chunk. A probe class opens the private generator of k-means, and the shuffles pinned through it
 * explain the starting centroids expected later. Expected values are exact wherever a seed fixes
 * them; where cluster numbers could swap, only the grouping is compared.
 */
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Offline/ConstrainedClusterAssignment.h"
#include "Sonqua/Diarizer/Offline/KMeansClustering.h"
#include "Sonqua/Diarizer/Offline/SpeakerCountConstraints.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"

namespace sonqua {

// Reaches the generator k-means keeps to itself.
class KMeansClusteringProbe {
public:
    // A new generator is built on every call, so no state carries over and a seed always gives the
    // same first draw.
    static std::uint64_t firstDraw(std::uint64_t seed) { return KMeansClustering::SeededRNG(seed).next(); }
    static std::vector<std::size_t> shuffled(std::optional<std::uint64_t> seed,
                                             std::vector<std::size_t> indices) {
        // The shuffle works in place on the by-value copy, which leaves the caller's list alone.
        KMeansClustering::SeededRNG(seed).shuffle(indices);
        return indices;
    }
};

namespace {

using Rows = std::vector<std::vector<double>>;

TEST(SpeakerCountConstraintsTest, ResolvesIntoTheEmbeddingsAtHand) {
    struct Case {
        int embeddings;
        std::optional<int> exact;
        std::optional<int> min;
        std::optional<int> max;
        SpeakerCountConstraints resolved;
    };
    // The resolved triple is exact count, minimum, maximum. Results stay between 1 and the number
    // of embeddings, and 1 holds even for 0 embeddings. With 2 embeddings and a minimum of 3, the
    // minimum drops to 2 and meets the default maximum of 2, so the count becomes exact.
    const std::vector<Case> cases{
        {10, 4, std::nullopt, std::nullopt, {4, 4, 4}},
        {10, 20, std::nullopt, std::nullopt, {10, 10, 10}},
        {10, 0, std::nullopt, std::nullopt, {1, 1, 1}},
        {10, std::nullopt, std::nullopt, 4, {std::nullopt, 1, 4}},
        {10, std::nullopt, 2, std::nullopt, {std::nullopt, 2, 10}},
        {2, std::nullopt, 3, std::nullopt, {2, 2, 2}},
        {0, 3, 1, 5, {1, 1, 1}},
        // An exact count wins over the bounds.
        {10, 6, 1, 2, {6, 6, 6}},
    };
    for (const Case& item : cases) {
        EXPECT_EQ(SpeakerCountConstraints::resolve(item.embeddings, item.exact, item.min, item.max),
                  item.resolved)
            << item.embeddings;
    }
}

TEST(SpeakerCountConstraintsTest, AMinimumAboveTheMaximumIsLoweredWithAWarning) {
    tamsel::testing::RecognizerLog log("SpeakerCountConstraints");
    // The maximum wins over a larger minimum: 5 is lowered to 3, both bounds are then equal, and
    // an exact count of 3 follows.
    EXPECT_EQ(SpeakerCountConstraints::resolve(10, std::nullopt, 5, 3), (SpeakerCountConstraints{3, 3, 3}));
    EXPECT_EQ(log.messages(),
              (std::vector<std::string>{"minSpeakers (5) > maxSpeakers (3); clamping minSpeakers to 3",
                                        "Resolved constraints: numSpeakers=3, min=3, max=3"}));
    SpeakerCountConstraints::resolve(10, std::nullopt, std::nullopt, 4);
    EXPECT_EQ(log.messages().back(), "Resolved constraints: numSpeakers=nil, min=1, max=4");
}

TEST(KMeansClusteringTest, TheGeneratorAndItsShuffle) {
    EXPECT_EQ(KMeansClusteringProbe::firstDraw(0), 1442695040888963407ull);
    EXPECT_EQ(KMeansClusteringProbe::shuffled(0, {0, 1, 2, 3, 4}), (std::vector<std::size_t>{0, 1, 3, 2, 4}));
    EXPECT_EQ(KMeansClusteringProbe::shuffled(1, {0, 1, 2, 3, 4}), (std::vector<std::size_t>{2, 3, 1, 0, 4}));
    // A missing seed behaves like seed 0, so unseeded runs are repeatable as well.
    EXPECT_EQ(KMeansClusteringProbe::shuffled(std::nullopt, {0, 1, 2, 3, 4}),
              KMeansClusteringProbe::shuffled(0, {0, 1, 2, 3, 4}));
    EXPECT_EQ(KMeansClusteringProbe::shuffled(5, {7}), std::vector<std::size_t>{7});
}

TEST(KMeansClusteringTest, NoIterationsGiveTheShuffledStartingRows) {
    const Rows embeddings{{2, 0}, {0, 3}, {-1, 0}, {0, -1}, {1, 1}};
    const auto result = KMeansClustering::clusterWithCentroids(embeddings, 4, 0, 0);
    EXPECT_EQ(result.clusters, std::vector<int>(5, 0));
    // Seed 0 shuffles five indices to 0, 1, 3, 2, 4, as pinned above. The first four rows in that
    // order, scaled to unit length, are the centroids: {2, 0} becomes {1, 0} and {0, 3} becomes
    // {0, 1}. Seed 1 starts with 2, 3, hence {-1, 0} and {0, -1}.
    EXPECT_EQ(result.centroids, (Rows{{1, 0}, {0, 1}, {0, -1}, {-1, 0}}));
    const auto seedOne = KMeansClustering::clusterWithCentroids(embeddings, 2, 0, 1);
    EXPECT_EQ(seedOne.centroids, (Rows{{-1, 0}, {0, -1}}));
}

TEST(KMeansClusteringTest, DegenerateCounts) {
    const Rows embeddings{{3, 4}, {0, 2}};
    const auto identity = KMeansClustering::clusterWithCentroids(embeddings, 2, 100, 0);
    EXPECT_EQ(identity.clusters, (std::vector<int>{0, 1}));
    // With as many clusters as rows, each row is its own centroid and keeps its length: {3, 4} is
    // not scaled to {0.6, 0.8}.
    EXPECT_EQ(identity.centroids, embeddings);
    EXPECT_EQ(KMeansClustering::clusterWithCentroids(embeddings, 0, 100, 0).clusters,
              (std::vector<int>{0, 0}));
    EXPECT_TRUE(KMeansClustering::clusterWithCentroids({}, 2, 100, 0).clusters.empty());
    EXPECT_EQ(KMeansClustering::clusterWithCentroids({{}, {}}, 1, 100, 0).clusters, (std::vector<int>{0, 0}));
    // A vector as short as 1e-11 is returned unchanged, since dividing by such a norm would blow
    // up noise.
    EXPECT_EQ(KMeansClustering::normalizeEmbeddings({{1e-11, 0}, {0, 4}}), (Rows{{1e-11, 0}, {0, 1}}));
}

TEST(KMeansClusteringTest, SeparatedGroupsSettleTheSameWayForASeed) {
    const Rows embeddings{{1, 0.1}, {1, -0.1}, {-0.1, 1}, {0.1, 1}, {1, 0}, {0, 1}};
    for (const std::uint64_t seed : {0ull, 1ull, 2ull}) {
        const auto first = KMeansClustering::clusterWithCentroids(embeddings, 2, 100, seed);
        const auto again = KMeansClustering::clusterWithCentroids(embeddings, 2, 100, seed);
        EXPECT_EQ(first.clusters, again.clusters);
        EXPECT_EQ(first.centroids, again.centroids);
        const std::vector<int>& labels = first.clusters;
        // Rows 0, 1 and 4 lie along the first axis, rows 2, 3 and 5 along the second. Which group
        // gets number 0 may depend on the seed, so labels are compared only with each other.
        EXPECT_EQ(labels[0], labels[1]);
        EXPECT_EQ(labels[0], labels[4]);
        EXPECT_EQ(labels[2], labels[3]);
        EXPECT_EQ(labels[2], labels[5]);
        EXPECT_NE(labels[0], labels[2]);
    }
}

// For chunk 0, clusters 1 and 0 total 0.8 + 0.95 = 1.75, against 0.9 + 0.2 = 1.1 the other way
// round. Row 2 is in another chunk and may take cluster 0 again.
TEST(ConstrainedClusterAssignmentTest, SpeakersOfOneChunkGetDifferentClusters) {
    // Both rows of chunk 0 prefer cluster 0; the second gets it, which gives the larger total.
    EXPECT_EQ(ConstrainedClusterAssignment::assign({{0.9, 0.8}, {0.95, 0.2}, {0.9, 0.1}}, {0, 0, 1}),
              (std::vector<int>{1, 0, 0}));
    // Three rows of one chunk compete for two clusters. The best total is 0.9 + 0.7 = 1.6 from
    // rows 0 and 1, so row 2 stays unassigned instead of sharing a cluster.
    const std::vector<int> crowded =
        ConstrainedClusterAssignment::assign({{0.9, 0.1}, {0.8, 0.7}, {0.5, 0.4}}, {3, 3, 3});
    EXPECT_EQ(crowded, (std::vector<int>{0, 1, ConstrainedClusterAssignment::unassigned}));
    EXPECT_TRUE(ConstrainedClusterAssignment::assign({}, {}).empty());
    // Each row of scores needs a chunk index, so lists of different length are refused.
    EXPECT_THROW(ConstrainedClusterAssignment::assign({{1}}, {}), std::invalid_argument);
}

} // namespace
} // namespace sonqua
