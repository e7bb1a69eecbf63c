/*
 * Compares the speaker count of a VBx result with the allowed range and, when it falls outside,
 * replaces the labels and centroids with those of a k-means run. The count is read from the
 * result's gamma and pi, while the k-means runs work on the training embeddings. Each seed's run
 * is scored by inertia, so that the tightest can be kept.
 */
#include "Sonqua/Diarizer/Offline/SpeakerCountReclustering.h"

#include <cstdint>
#include <limits>
#include <string>
#include <utility>

#include "Sonqua/Diarizer/Offline/KMeansClustering.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {
namespace {

// Re-clustering tries this many seeds, from 0, and keeps the tightest.
constexpr std::uint64_t reclusteringSeeds = 10;
constexpr int reclusteringIterations = 100;

const AppLogger& constraintLogger() {
    static const AppLogger shared("OfflineVBx");
    return shared;
}

// The squared distances from each unit-length embedding to its cluster's centroid.
double inertia(const std::vector<std::vector<double>>& normalized, const KMeansClustering::Result& run) {
    double total = 0;
    for (std::size_t row = 0; row < normalized.size() && row < run.clusters.size(); ++row) {
        const int label = run.clusters[row];
        if (label < 0 || static_cast<std::size_t>(label) >= run.centroids.size()) {
            continue;
        }
        const std::vector<double>& centroid = run.centroids[static_cast<std::size_t>(label)];
        if (centroid.size() != normalized[row].size()) {
            // The largest double lifts the total to at least the starting bestInertia in apply, so
            // a run with a used centroid of the wrong length can't be chosen.
            total += std::numeric_limits<double>::max();
            continue;
        }
        for (std::size_t k = 0; k < centroid.size(); ++k) {
            const double difference = normalized[row][k] - centroid[k];
            total += difference * difference;
        }
    }
    return total;
}

} // namespace

VBxOutput SpeakerCountReclustering::apply(const VBxOutput& output,
                                          const std::vector<std::vector<double>>& trainingEmbeddings,
                                          const std::optional<SpeakerCountConstraints>& constraints) {
    if (!constraints) {
        return output;
    }
    const std::int64_t low = constraints->minSpeakers;
    const std::int64_t high = constraints->maxSpeakers;
    const std::int64_t assigned = output.assignedClusterCount();
    // The assigned count decides when it is out of bounds; otherwise the active count does. With
    // bounds 2 to 3, 2 assigned clusters and 4 active ones, detected is 4 and the target becomes
    // 3.
    const std::int64_t detected = assigned < low || assigned > high ? assigned : output.activeClusterCount();
    if (low <= detected && detected <= high) {
        return output;
    }
    const std::int64_t target = detected < low ? low : high;
    constraintLogger().info("Speaker count " + std::to_string(detected) + " outside bounds [" +
                            std::to_string(low) + ", " + std::to_string(high) + "]; re-clustering to " +
                            std::to_string(target));

    const int clusters = static_cast<int>(target);
    KMeansClustering::Result chosen;
    // Seeds are compared only when there are more embeddings than clusters wanted; otherwise a
    // single run with seed 0 is used.
    if (target < static_cast<std::int64_t>(trainingEmbeddings.size())) {
        const auto normalized = KMeansClustering::normalizeEmbeddings(trainingEmbeddings);
        std::optional<KMeansClustering::Result> best;
        double bestInertia = std::numeric_limits<double>::max();
        for (std::uint64_t seed = 0; seed < reclusteringSeeds; ++seed) {
            KMeansClustering::Result run = KMeansClustering::clusterWithCentroids(
                trainingEmbeddings, clusters, reclusteringIterations, seed);
            const double score = inertia(normalized, run);
            // Strictly less, so the lowest seed wins a tie and a NaN score is never taken. If no
            // seed scores below the largest double, seed 0 is run again below.
            if (score < bestInertia) {
                bestInertia = score;
                best = std::move(run);
            }
        }
        chosen = best ? std::move(*best)
                      : KMeansClustering::clusterWithCentroids(trainingEmbeddings, clusters,
                                                               reclusteringIterations, 0);
    } else {
        chosen =
            KMeansClustering::clusterWithCentroids(trainingEmbeddings, clusters, reclusteringIterations, 0);
    }
    // The copy keeps gamma, pi and elbos from refinement, so after an adjustment they still
    // describe the earlier clusters, while hardClusters, centroids and numClusters describe the
    // k-means ones.
    VBxOutput adjusted = output;
    adjusted.hardClusters = {std::move(chosen.clusters)};
    adjusted.centroids = std::move(chosen.centroids);
    adjusted.numClusters = target;
    adjusted.wasAdjusted = true;
    adjusted.originalClusterCount = detected;
    return adjusted;
}

} // namespace sonqua
