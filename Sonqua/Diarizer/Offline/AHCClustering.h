#pragma once

#include <vector>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The first clustering pass of the offline diarizer: centroid-linkage agglomerative clustering of the unit-
// length embeddings, cut at a distance threshold. Its labels are the warm start of VBx.
class AHCClustering {
public:
    AHCClustering();

    // One label per embedding, dense and numbered by first appearance (the first embedding is 0). Every
    // node of the dendrogram at or below `threshold` (clamped into [0, 2]; NaN counts as 0) is one cluster
    // with everything under it. When the linkage fails each embedding is its own cluster. All rows must be
    // as long as the first (std::invalid_argument otherwise); an empty first row gives all zeros.
    std::vector<int> cluster(const std::vector<std::vector<double>>& embeddingFeatures,
                             double threshold) const;

private:
    double clampDistanceThreshold(double threshold) const;

    AppLogger logger_;
};

} // namespace sonqua
