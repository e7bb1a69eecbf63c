/*
 * Sums the votes of overlapping window frames on a global timeline and turns the sums into
 * clusters per frame. addWindowFrame must have run for all window frames before the results are
 * read, since the const methods compute from the sums as they stand. The output of speakerCounts
 * is meant as input to frameClusters, which picks that many clusters by summed activation, not by
 * the mean.
 */
#include "Sonqua/Diarizer/Offline/FrameSpeakerVotes.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace sonqua {

FrameSpeakerVotes::FrameSpeakerVotes(std::size_t frameCount, std::size_t clusterColumns)
    : clusterColumns_(std::max<std::size_t>(1, clusterColumns)),
      activationSums_(frameCount, std::vector<double>(clusterColumns_, 0.0)),
      activationCounts_(frameCount, std::vector<double>(clusterColumns_, 0.0)),
      speakerCountSums_(frameCount, 0.0), visits_(frameCount, 0.0) {}

// `frame` must be below frameCount(), as it indexes the vectors directly. Two local speakers
// mapped to one cluster with weights 0.4 and 0.7 give it a vote of 0.7, not 1.1.
void FrameSpeakerVotes::addWindowFrame(std::size_t frame, const std::vector<float>& weights,
                                       const std::vector<int>& mapping) {
    std::vector<double> votes(clusterColumns_, 0.0);
    for (std::size_t l = 0; l < std::min(mapping.size(), weights.size()); ++l) {
        const int cluster = mapping[l];
        if (cluster >= 0 && static_cast<std::size_t>(cluster) < clusterColumns_) {
            votes[static_cast<std::size_t>(cluster)] =
                std::max<double>(votes[static_cast<std::size_t>(cluster)], weights[l]);
        }
    }
    // Sums all weights, including those of local speakers without a valid cluster, so the speaker
    // count does not depend on the mapping.
    speakerCountSums_[frame] += std::accumulate(weights.begin(), weights.end(), 0.0);
    visits_[frame] += 1;
    for (std::size_t c = 0; c < clusterColumns_; ++c) {
        // Zero votes are not counted, so votes of 0.8 and 0 average to 0.8 in meanActivation, not
        // 0.4.
        if (votes[c] > 0) {
            activationSums_[frame][c] += votes[c];
            activationCounts_[frame][c] += 1;
        }
    }
}

std::vector<std::vector<double>> FrameSpeakerVotes::meanActivation() const {
    std::vector<std::vector<double>> mean(frameCount(), std::vector<double>(clusterColumns_, 0.0));
    for (std::size_t g = 0; g < frameCount(); ++g) {
        for (std::size_t c = 0; c < clusterColumns_; ++c) {
            if (activationCounts_[g][c] > 0) {
                mean[g][c] = activationSums_[g][c] / activationCounts_[g][c];
            }
        }
    }
    return mean;
}

std::vector<int> FrameSpeakerVotes::speakerCounts(std::size_t maxSpeakers) const {
    const auto limit = static_cast<double>(std::min(maxSpeakers, clusterColumns_));
    std::vector<int> counts(frameCount(), 0);
    for (std::size_t g = 0; g < frameCount(); ++g) {
        if (visits_[g] > 0) {
            // nearbyint rounds half to even in the default rounding mode: 1.5 and 2.5 both give 2.
            counts[g] =
                static_cast<int>(std::clamp(std::nearbyint(speakerCountSums_[g] / visits_[g]), 0.0, limit));
        }
    }
    return counts;
}

std::vector<std::vector<int>> FrameSpeakerVotes::frameClusters(const std::vector<int>& speakerCounts) const {
    std::vector<std::vector<int>> clusters(frameCount());
    std::vector<int> order(clusterColumns_);
    for (std::size_t g = 0; g < std::min(frameCount(), speakerCounts.size()); ++g) {
        if (speakerCounts[g] <= 0) {
            continue;
        }
        // The previous frame's sort left the order permuted. The stable sort needs an ascending
        // start for ties to go to the lower index: sums 0.2, 0.9, 0.9 with a count of 2 give
        // clusters 1 and 2.
        std::iota(order.begin(), order.end(), 0);
        const auto& sums = activationSums_[g];
        std::stable_sort(order.begin(), order.end(), [&sums](int a, int b) {
            return sums[static_cast<std::size_t>(a)] > sums[static_cast<std::size_t>(b)];
        });
        const auto taken = std::min(static_cast<std::size_t>(speakerCounts[g]), clusterColumns_);
        clusters[g].assign(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(taken));
    }
    return clusters;
}

} // namespace sonqua
