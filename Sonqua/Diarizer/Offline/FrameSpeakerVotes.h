#pragma once

#include <cstddef>
#include <vector>

namespace sonqua {

// The global timeline's tally of the windows' votes: per global frame, how strongly each cluster was
// active in the window frames that fell on it and how many local speakers those frames had.
class FrameSpeakerVotes {
public:
    // `clusterColumns` is at least 1.
    FrameSpeakerVotes(std::size_t frameCount, std::size_t clusterColumns);

    // One window frame on global frame `frame`: local speaker l votes for cluster mapping[l] (ignored
    // outside [0, clusterColumns)) with its weight, a cluster keeping its largest vote of the frame.
    void addWindowFrame(std::size_t frame, const std::vector<float>& weights,
                        const std::vector<int>& mapping);

    std::size_t frameCount() const { return visits_.size(); }
    std::size_t clusterColumns() const { return clusterColumns_; }
    const std::vector<std::vector<double>>& activationSums() const { return activationSums_; }
    bool visited(std::size_t frame) const { return visits_[frame] > 0; }

    // Per frame, activation sum / count per cluster (0 where a cluster got no vote).
    std::vector<std::vector<double>> meanActivation() const;
    // Per frame, the mean number of active local speakers rounded half to even, within
    // [0, min(maxSpeakers, clusterColumns)]; 0 for frames never visited.
    std::vector<int> speakerCounts(std::size_t maxSpeakers) const;
    // Per frame, its count's clusters with the largest activation sums (the lower index on ties).
    std::vector<std::vector<int>> frameClusters(const std::vector<int>& speakerCounts) const;

private:
    std::size_t clusterColumns_;
    std::vector<std::vector<double>> activationSums_;
    std::vector<std::vector<double>> activationCounts_;
    std::vector<double> speakerCountSums_;
    std::vector<double> visits_;
};

} // namespace sonqua
