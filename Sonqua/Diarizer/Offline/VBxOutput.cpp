/*
 * Counts clusters in two ways, by mixture weight and by which cluster wins each embedding; the
 * second falls back to the first when gamma has no usable row.
 */
#include "Sonqua/Diarizer/Offline/VBxOutput.h"

#include <algorithm>
#include <set>

namespace sonqua {

std::int64_t VBxOutput::activeClusterCount() const {
    if (pi.empty()) {
        return numClusters;
    }
    return std::count_if(pi.begin(), pi.end(), [](double weight) { return weight > activeClusterEpsilon; });
}

std::int64_t VBxOutput::assignedClusterCount() const {
    std::set<std::size_t> assigned;
    for (const std::vector<double>& row : gamma) {
        if (row.empty()) {
            continue;
        }
        std::size_t best = 0;
        for (std::size_t index = 1; index < row.size(); ++index) {
            // Strictly greater, so a tie goes to the lower index: 0.4, 0.4, 0.2 counts for cluster
            // 0.
            if (row[index] > row[best]) {
                best = index;
            }
        }
        assigned.insert(best);
    }
    if (assigned.empty()) {
        return activeClusterCount();
    }
    return static_cast<std::int64_t>(assigned.size());
}

} // namespace sonqua
