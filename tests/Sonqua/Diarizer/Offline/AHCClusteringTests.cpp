/*
 * Tests agglomerative clustering at two levels: the C-style centroid linkage function, with its
 * status codes and merge rows, and the AHCClustering class, which normalises embeddings, links
 * them and cuts the tree at a distance threshold. The linkage is compared with a slow reference
 * written straight from the definition. The class tests use few, hand-placed vectors whose
 * distances can be worked out, and read the captured log for warnings.
 */
#include "Sonqua/Diarizer/Offline/AHCClustering.h"

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Sonqua/Diarizer/Offline/CentroidLinkage.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"

namespace sonqua {
namespace {

using Rows = std::vector<std::vector<double>>;

// Euclidean distance; b must have at least as many values as a.
double distance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        sum += (a[k] - b[k]) * (a[k] - b[k]);
    }
    return std::sqrt(sum);
}

// Centroid linkage by its definition, comparing every pair of active clusters at every step.
std::vector<double> referenceLinkage(const Rows& points) {
    const std::size_t n = points.size();
    Rows centroid = points;
    std::vector<double> size(n, 1);
    std::vector<std::size_t> ids;
    for (std::size_t i = 0; i < n; ++i) {
        ids.push_back(i);
    }
    std::vector<double> rows;
    // Written as step + 1 < n because n - 1 would wrap around for an empty input.
    for (std::size_t step = 0; step + 1 < n; ++step) {
        std::size_t bestA = 0;
        std::size_t bestB = 1;
        for (std::size_t a = 0; a < ids.size(); ++a) {
            for (std::size_t b = a + 1; b < ids.size(); ++b) {
                // The strict comparison keeps the first pair found when distances are equal.
                if (distance(centroid[a], centroid[b]) < distance(centroid[bestA], centroid[bestB])) {
                    bestA = a;
                    bestB = b;
                }
            }
        }
        const double total = size[bestA] + size[bestB];
        // A row is smaller id, larger id, distance, point count. It must be written before the
        // centroid and id of bestB are overwritten.
        rows.insert(rows.end(), {static_cast<double>(std::min(ids[bestA], ids[bestB])),
                                 static_cast<double>(std::max(ids[bestA], ids[bestB])),
                                 distance(centroid[bestA], centroid[bestB]), total});
        for (std::size_t k = 0; k < centroid[bestA].size(); ++k) {
            // The mean is weighted by size, so the result is the centroid of all points in both
            // clusters, not the midpoint of the two centroids.
            centroid[bestB][k] =
                (size[bestA] * centroid[bestA][k] + size[bestB] * centroid[bestB][k]) / total;
        }
        size[bestB] = total;
        // Ids 0 to n - 1 are the points; the merge at a given step creates cluster n + step.
        ids[bestB] = n + step;
        // Since bestA < bestB, erasing shifts bestB down by one, so this has to follow the writes
        // to bestB.
        centroid.erase(centroid.begin() + static_cast<std::ptrdiff_t>(bestA));
        size.erase(size.begin() + static_cast<std::ptrdiff_t>(bestA));
        ids.erase(ids.begin() + static_cast<std::ptrdiff_t>(bestA));
    }
    return rows;
}

std::vector<double> flat(const Rows& rows) {
    std::vector<double> values;
    for (const auto& row : rows) {
        values.insert(values.end(), row.begin(), row.end());
    }
    return values;
}

std::uint32_t link(const Rows& rows, std::vector<double>& out) {
    const std::vector<double> points = flat(rows);
    // n points give n - 1 merges of 4 values. The -7 filler is no possible result, so unwritten
    // values stand out. The rows must not be empty.
    out.assign(4 * (rows.size() - 1), -7);
    return fastcluster_compute_centroid_linkage(points.data(), rows.size(), rows.front().size(), out.data(),
                                                out.size());
}

TEST(CentroidLinkageTest, ArgumentsAreCheckedInOrder) {
    const double point[2] = {1, 2};
    double out[8] = {-7, -7, -7, -7, -7, -7, -7, -7};
    EXPECT_EQ(fastcluster_compute_centroid_linkage(nullptr, 2, 1, out, 8), 1u);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(point, 2, 1, nullptr, 8), 1u);
    // Zero points succeed even with zero dimensions, while the same dimensions with two points are
    // refused on the next line.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(point, 0, 0, out, 0), 0u);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(point, 2, 0, out, 8), 1u);
    // The output is also far too small here, but the count limit is reported first. The point
    // array holds two values, so nothing may be read before this check.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(point, std::uint64_t{1} << 31, 1, out, 8), 2u);
    EXPECT_EQ(fastcluster_compute_centroid_linkage(point, 2, std::uint64_t{1} << 31, out, 8), 2u);
    // Three points need 4 * 2 = 8 output values; 4 * 3 - 5 = 7 is one short.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(point, 3, 1, out, 4 * 3 - 5), 3u);
    // One point has nothing to merge, so an output length of 0 is enough.
    EXPECT_EQ(fastcluster_compute_centroid_linkage(point, 1, 2, out, 0), 0u);
    EXPECT_EQ(out[0], -7);
    const double nan[2] = {1, std::nan("")};
    EXPECT_EQ(fastcluster_compute_centroid_linkage(nan, 2, 1, out, 4), 5u);
}

TEST(CentroidLinkageTest, CentroidStorageTooLargeToAllocateIsOutOfMemory) {
    // (n − 1) · d doubles are more than any allocation can hold; nothing is read or written.
    const double point[1] = {0};
    double out[4] = {-7, -7, -7, -7};
    // The largest count that passes the limit checks. (n - 1) * d is then about 2^62 doubles, or
    // 2^65 bytes, more than 64 bits can address.
    const std::uint64_t largest = (std::uint64_t{1} << 31) - 1;
    EXPECT_EQ(fastcluster_compute_centroid_linkage(point, largest, largest, out, UINT64_MAX), 4u);
    EXPECT_EQ(out[0], -7);
}

TEST(CentroidLinkageTest, RowsNameTheSmallerIdFirstAndCountPoints) {
    std::vector<double> out;
    ASSERT_EQ(link({{0, 0}, {1, 0}, {5, 0}}, out), 0u);
    // Points 0 and 1 merge at distance 1 into cluster 3 with centroid 0.5; point 2 at 5 is then
    // 4.5 away, and the last row counts 3 points.
    EXPECT_EQ(out, (std::vector<double>{0, 1, 1, 2, 2, 3, 4.5, 3}));
    // A later merge closer than an earlier one: the centroid of the first pair lies nearer the third point.
    ASSERT_EQ(link({{0, 0}, {1, 0}, {0.5, 0.9}}, out), 0u);
    EXPECT_DOUBLE_EQ(out[2], 1);
    EXPECT_DOUBLE_EQ(out[6], 0.9);
}

TEST(CentroidLinkageTest, MatchesTheDefinitionOnRandomPoints) {
    // A fixed seed gives the same points in each run.
    std::mt19937 random(79);
    std::normal_distribution<double> value;
    for (const std::size_t count : {2u, 7u, 40u, 120u}) {
        Rows points(count, std::vector<double>(5));
        for (auto& point : points) {
            for (double& coordinate : point) {
                coordinate = value(random);
            }
        }
        std::vector<double> out;
        ASSERT_EQ(link(points, out), 0u);
        const std::vector<double> expected = referenceLinkage(points);
        ASSERT_EQ(out.size(), expected.size());
        for (std::size_t index = 0; index < out.size(); ++index) {
            // Rounding may differ between the two calculations, so values are compared with a
            // tolerance; ids and counts are whole numbers and must still agree.
            EXPECT_NEAR(out[index], expected[index], 1e-9) << count << " points, value " << index;
        }
    }
}

class AHCClusteringTest : public ::testing::Test {
protected:
    tamsel::testing::RecognizerLog log_{"OfflineAHC"};
    AHCClustering clustering_;
};

TEST_F(AHCClusteringTest, SmallInputs) {
    EXPECT_TRUE(clustering_.cluster({}, 0.6).empty());
    EXPECT_EQ(clustering_.cluster({{1, 0}}, 0.6), (std::vector<int>{0}));
    // Vectors without any dimension cannot be told apart, so they share one cluster.
    EXPECT_EQ(clustering_.cluster({{}, {}, {}}, 0.6), (std::vector<int>{0, 0, 0}));
    EXPECT_THROW(clustering_.cluster({{1, 0}, {1}}, 0.6), std::invalid_argument);
}

TEST_F(AHCClusteringTest, TheCutJoinsWithinTheThresholdAndNumbersByFirstAppearance) {
    // Unit vectors 60° apart are 1.0 apart.
    const Rows pair{{1, 0}, {0.5, std::sqrt(3.0) / 2}};
    // The threshold itself is included: a distance of 1.0 joins at 1.0 but not at 0.99.
    EXPECT_EQ(clustering_.cluster(pair, 1.0), (std::vector<int>{0, 0}));
    EXPECT_EQ(clustering_.cluster(pair, 0.99), (std::vector<int>{0, 1}));
    // Lengths do not matter, directions do.
    EXPECT_EQ(clustering_.cluster({{3, 0}, {0, 1}, {0.5, 0}}, 0.6), (std::vector<int>{0, 1, 0}));
    // The first two merge at about 1.41; their centroid (0.5, 0.5) is about 1.58 from the third
    // vector, still within 2.
    EXPECT_EQ(clustering_.cluster({{1, 0}, {0, 1}, {-1, 0}}, 2), (std::vector<int>{0, 0, 0}));
    // A zero vector stays one: 1 from every unit vector.
    EXPECT_EQ(clustering_.cluster({{0, 0}, {1, 0}}, 0.99), (std::vector<int>{0, 1}));
    EXPECT_EQ(clustering_.cluster({{0, 0}, {1, 0}}, 1.0), (std::vector<int>{0, 0}));
    EXPECT_TRUE(log_.messages().empty());
}

TEST_F(AHCClusteringTest, AParentBelowTheThresholdTakesAChildAboveIt) {
    // Unit vectors A and B 0.6 apart, C 0.557 from their centroid: the root is lower than its child.
    const double y = 0.3;
    const double x = std::sqrt(1 - y * y);
    // The squared distance from C to the centroid (x, 0, 0) is 1 + x² - 2 * x * cx; setting it to
    // 0.31 gives cx. C is about 0.632 from A and from B, so those two still merge first.
    const double cx = (1 + x * x - 0.31) / (2 * x);
    const Rows points{{x, y, 0}, {x, -y, 0}, {cx, 0, std::sqrt(1 - cx * cx)}};
    // 0.58 lies between the root at 0.557 and its child at 0.6. The root is within the cut, so
    // everything below it is joined.
    EXPECT_EQ(clustering_.cluster(points, 0.58), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(clustering_.cluster(points, 0.5), (std::vector<int>{0, 1, 2}));
}

TEST_F(AHCClusteringTest, ThresholdsOutsideTheRangeAreClampedWithAWarning) {
    const Rows points{{1, 0}, {1, 0}, {0, 1}};
    // A NaN threshold acts like 0: the two identical vectors still join, at distance 0.
    EXPECT_EQ(clustering_.cluster(points, std::nan("")), (std::vector<int>{0, 0, 1}));
    // 2 is the largest distance two unit vectors can have, so clamping 5 to 2 changes no result.
    EXPECT_EQ(clustering_.cluster(points, 5), (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(clustering_.cluster(points, -1), (std::vector<int>{0, 0, 1}));
    EXPECT_EQ(log_.messages(),
              (std::vector<std::string>{"Clustering threshold is NaN; disabling AHC merging",
                                        "Clustering threshold 5.0 outside [0, 2]; clamping",
                                        "Clustering threshold -1.0 outside [0, 2]; clamping"}));
}

TEST_F(AHCClusteringTest, AFailedLinkageLeavesEveryEmbeddingAlone) {
    // The first and third vectors are identical and would join in a working linkage; separate
    // labels show that the failure falls back to one cluster per embedding.
    EXPECT_EQ(clustering_.cluster({{1, 0}, {1, std::nan("")}, {1, 0}}, 0.6), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(log_.messages(), std::vector<std::string>{"fastcluster failed with status 5"});
}

} // namespace
} // namespace sonqua
