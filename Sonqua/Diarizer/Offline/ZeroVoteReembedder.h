#pragma once

#include <cstddef>
#include <optional>
#include <utility>
#include <vector>

namespace sonqua {

// Frames where one speaker talks but no cluster got a vote would otherwise fall to cluster 0; long enough
// runs of them can be embedded again and given to the nearest centroid.
struct ZeroVoteReembedder {
    ZeroVoteReembedder() = delete;

    struct Assignment {
        std::size_t clusterIndex = 0;
        // One cosine per centroid, in centroid order.
        std::vector<double> cosines;

        friend bool operator==(const Assignment&, const Assignment&) = default;
    };

    // The maximal [begin, end) runs of frames whose speaker count is exactly 1 and whose activation sums
    // are all 0, lasting at least `minDurationSeconds`; only the frames both lists cover are looked at.
    static std::vector<std::pair<std::size_t, std::size_t>>
    detectRuns(const std::vector<int>& speakerCountPerFrame,
               const std::vector<std::vector<double>>& activationSums, double frameDuration,
               double minDurationSeconds);

    // The centroid with the largest cosine (the first on ties). None for an empty or non-finite embedding,
    // no centroids, a centroid of another length or a cosine that is not finite (a zero vector).
    static std::optional<Assignment> assignment(const std::vector<double>& embedding,
                                                const std::vector<std::vector<double>>& centroids);
};

} // namespace sonqua
