/*
 * Runs Lloyd-style k-means in which each random choice comes from one seeded generator, so equal
 * inputs and seeds give equal results. clusterWithCentroids first settles the trivial cases, then
 * normalizes the rows, takes the first k of a shuffled order as centroids, and alternates between
 * assigning rows and averaging them. The same generator serves the shuffle and the re-seeding of
 * empty clusters, so adding, dropping or reordering a draw changes the results for a given seed.
 */
#include "Sonqua/Diarizer/Offline/KMeansClustering.h"

#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

#include "Platform/Log/SignpostInterval.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {
namespace {

// From this iteration on, each further one is reported as slow.
constexpr int slowIteration = 81;

const AppLogger& kMeansLogger() {
    static const AppLogger shared("KMeansClustering");
    return shared;
}

using Rows = std::vector<std::vector<double>>;
__extension__ typedef unsigned __int128 UInt128;

// `b` must be at least as long as `a`. The root is left out because it would not change which
// centroid is nearest.
double squaredDistance(const std::vector<double>& a, const std::vector<double>& b) {
    double sum = 0;
    for (std::size_t k = 0; k < a.size(); ++k) {
        const double difference = a[k] - b[k];
        sum += difference * difference;
    }
    return sum;
}

// The first nearest centroid of each row; a centroid of another length is as far as can be.
std::vector<int> assignToCentroids(const Rows& rows, const Rows& centroids) {
    std::vector<int> labels(rows.size(), 0);
    for (std::size_t row = 0; row < rows.size(); ++row) {
        // Starting at infinity lets even a centroid of another length, at the largest finite
        // distance, win when nothing is nearer. The strict comparison gives ties to the lower
        // index, and a NaN distance never wins.
        double best = std::numeric_limits<double>::infinity();
        for (std::size_t c = 0; c < centroids.size(); ++c) {
            const double distance = centroids[c].size() == rows[row].size()
                                        ? squaredDistance(rows[row], centroids[c])
                                        : std::numeric_limits<double>::max();
            if (distance < best) {
                best = distance;
                labels[row] = static_cast<int>(c);
            }
        }
    }
    return labels;
}

} // namespace

std::uint64_t KMeansClustering::SeededRNG::next() {
    // Unsigned arithmetic wraps, which gives the generator its modulus of 2^64.
    state_ = state_ * 6364136223846793005ull + 1442695040888963407ull;
    return state_;
}

std::uint64_t KMeansClustering::SeededRNG::below(std::uint64_t bound) {
    UInt128 product = static_cast<UInt128>(next()) * bound;
    auto low = static_cast<std::uint64_t>(product);
    // The draw is the high half of the 128-bit product; the low half shows whether it must be
    // rejected. The threshold is below `bound`, so a low half at or above `bound` passes without
    // the costly modulo.
    if (low < bound) {
        // 0 - bound wraps to 2^64 - bound, so this is 2^64 mod bound. For a bound of 10 it is 6,
        // and products with a low half of 0 to 5 are drawn again; without that some results would
        // be slightly more likely.
        const std::uint64_t threshold = (0 - bound) % bound;
        while (low < threshold) {
            product = static_cast<UInt128>(next()) * bound;
            low = static_cast<std::uint64_t>(product);
        }
    }
    return static_cast<std::uint64_t>(product >> 64);
}

void KMeansClustering::SeededRNG::shuffle(std::vector<std::size_t>& indices) {
    const std::size_t count = indices.size();
    if (count < 2) {
        return;
    }
    // Fisher-Yates from the front: place i swaps with itself or a later place. The last place has
    // no choice left, so no draw is spent on it.
    for (std::size_t i = 0; i + 1 < count; ++i) {
        const std::size_t j = i + static_cast<std::size_t>(below(count - i));
        if (j != i) {
            std::swap(indices[i], indices[j]);
        }
    }
}

Rows KMeansClustering::normalizeEmbeddings(const Rows& embeddings) {
    Rows normalized = embeddings;
    for (std::vector<double>& row : normalized) {
        const double norm = std::sqrt(std::inner_product(row.begin(), row.end(), row.begin(), 0.0));
        if (norm > 1e-10) {
            for (double& value : row) {
                value /= norm;
            }
        }
    }
    return normalized;
}

KMeansClustering::Result KMeansClustering::clusterWithCentroids(const Rows& embeddings, int numClusters,
                                                                int maxIterations,
                                                                std::optional<std::uint64_t> seed) {
    const platform::SignpostInterval interval("com.sonqua.diarization", "KMeans Clustering");
    const std::size_t n = embeddings.size();
    if (n == 0) {
        return {};
    }
    const std::size_t d = embeddings.front().size();
    if (d == 0) {
        return {std::vector<int>(n, 0), {}};
    }
    // Later loops read d values from each row. Longer rows pass here and are cut to d after
    // normalization.
    for (const std::vector<double>& row : embeddings) {
        if (row.size() < d) {
            throw std::invalid_argument("every embedding must be at least as long as the first");
        }
    }
    // A negative cluster count becomes 0 here and ends in the all-zero labels below, without
    // centroids.
    const auto k =
        static_cast<std::size_t>(std::max<std::int64_t>(std::min<std::int64_t>(n, numClusters), 0));
    if (k == 0) {
        return {std::vector<int>(n, 0), {}};
    }
    // k above 0 means numClusters is positive, so the cast cannot wrap. This test has to follow
    // the one for k = 0.
    if (static_cast<std::size_t>(numClusters) >= n) {
        std::vector<int> identity(n);
        std::iota(identity.begin(), identity.end(), 0);
        return {identity, embeddings};
    }
    SeededRNG rng(seed);
    Rows rows = normalizeEmbeddings(embeddings);
    for (std::vector<double>& row : rows) {
        row.resize(d);
    }
    std::vector<std::size_t> order(n);
    std::iota(order.begin(), order.end(), 0);
    rng.shuffle(order);
    Rows centroids;
    for (std::size_t c = 0; c < k; ++c) {
        centroids.push_back(rows[order[c]]);
    }
    std::vector<int> labels(n, 0);
    // Zero needs its own exit, because the loop compares iteration + 1 with the limit and would
    // never match 0.
    if (maxIterations == 0) {
        return {labels, centroids};
    }
    for (int iteration = 0;; ++iteration) {
        std::vector<int> assigned = assignToCentroids(rows, centroids);
        // Compared before the means are updated, so the centroids returned here are the ones these
        // labels were chosen against.
        if (assigned == labels) {
            return {assigned, centroids};
        }
        // New centroids: the mean of each cluster, an empty one re-seeded from a drawn row.
        Rows sums(k, std::vector<double>(d, 0.0));
        std::vector<std::size_t> counts(k, 0);
        for (std::size_t row = 0; row < n; ++row) {
            const auto label = static_cast<std::size_t>(assigned[row]);
            counts[label] += 1;
            for (std::size_t j = 0; j < d; ++j) {
                sums[label][j] += rows[row][j];
            }
        }
        for (std::size_t c = 0; c < k; ++c) {
            if (counts[c] > 0) {
                for (double& value : sums[c]) {
                    value /= static_cast<double>(counts[c]);
                }
                centroids[c] = std::move(sums[c]);
            } else {
                // Without a replacement an empty cluster would divide by a count of zero.
                centroids[c] = rows[rng.below(n)];
            }
        }
        // `iteration` counts from 0, so the first warning reports iteration 82.
        if (iteration >= slowIteration) {
            kMeansLogger().warning("K-Means slow convergence at iteration " + std::to_string(iteration + 1));
        }
        // At the limit the centroids are already the new means of `assigned`, unlike at the
        // settled exit above.
        if (iteration + 1 == maxIterations) {
            return {assigned, centroids};
        }
        labels = std::move(assigned);
    }
}

} // namespace sonqua
