#pragma once

#include <cstdint>
#include <optional>
#include <vector>

namespace sonqua {

// What VBx refinement found, and what the speaker-count constraints made of it.
struct VBxOutput {
    // A cluster whose weight is at most this has no speaker.
    static constexpr double activeClusterEpsilon = 1e-7;

    // Per training embedding, per cluster, the responsibility; each row sums to 1.
    std::vector<std::vector<double>> gamma;
    // Per cluster, the mixture weight.
    std::vector<double> pi;
    // One list: the cluster label of each training embedding.
    std::vector<std::vector<int>> hardClusters;
    // The centroids when the constraints re-clustered; empty otherwise.
    std::vector<std::vector<double>> centroids;
    std::int64_t numClusters = 0;
    // The ELBO after each iteration that ran.
    std::vector<double> elbos;
    bool wasAdjusted = false;
    // The count found before the constraints re-clustered.
    std::optional<std::int64_t> originalClusterCount;

    // The clusters weighing more than activeClusterEpsilon; numClusters without weights.
    std::int64_t activeClusterCount() const;
    // The distinct clusters some embedding is most responsible to (the first largest value of a row;
    // empty rows skipped); activeClusterCount() when no row has any.
    std::int64_t assignedClusterCount() const;

    friend bool operator==(const VBxOutput&, const VBxOutput&) = default;
};

} // namespace sonqua
