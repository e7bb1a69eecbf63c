#pragma once

#include <cstdint>
#include <vector>

namespace sonqua {

// Assigns embeddings to clusters so that no two speakers of one window share a cluster.
struct ConstrainedClusterAssignment {
    ConstrainedClusterAssignment() = delete;

    // Marks an embedding that got no cluster.
    static constexpr int unassigned = -2;

    // One cluster per row of `scores` (one column per cluster, higher is better) from a maximum-score
    // one-to-one assignment within each chunk; rows a chunk has more of than there are clusters stay
    // unassigned. Throws std::invalid_argument when there is not one chunk index per row, or the rows
    // differ in length.
    static std::vector<int> assign(const std::vector<std::vector<double>>& scores,
                                   const std::vector<std::int64_t>& chunkIndices);
};

} // namespace sonqua
