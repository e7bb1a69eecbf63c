#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Diarizer/Offline/OfflineDiarizerConfig.h"
#include "Sonqua/Diarizer/Offline/SegmentationOutput.h"
#include "Sonqua/Diarizer/Speakers/TimedSpeakerSegment.h"
#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {

// The offline diarizer's last stage: the windows' local speakers, mapped to global clusters, vote on one
// global timeline of segmentation frames; each frame's speaker count picks its clusters, runs of frames
// become segments, which are merged across small gaps, cleared of short pieces and, by default, of
// overlaps. Cluster c is the speaker "S" + (c + 1).
class OfflineReconstruction {
public:
    // The embedding of [start, end) seconds of the audio, or none when it cannot be had.
    using SpanEmbedder =
        std::function<std::optional<std::vector<float>>(double startSeconds, double endSeconds)>;

    explicit OfflineReconstruction(OfflineDiarizerConfig config);

    // The segments sorted by start, those from one start in increasing cluster order. `hardClusters` gives
    // per window the cluster of each local speaker (outside [0, clusters) is none). With zero-vote
    // re-embedding on, `spanEmbedder` given and some centroid, frames nobody voted for are embedded again.
    // A segmentation without windows, frames or frame duration gives none.
    std::vector<TimedSpeakerSegment> buildSegments(const SegmentationOutput& segmentation,
                                                   const std::vector<std::vector<int>>& hardClusters,
                                                   const std::vector<std::vector<double>>& centroids,
                                                   const SpanEmbedder& spanEmbedder = {}) const;

    // Per speaker, the mean of its segments' embeddings.
    static std::map<std::string, std::vector<float>>
    buildSpeakerDatabase(const std::vector<TimedSpeakerSegment>& segments);

    // Neighbours in start order of one speaker whose gap is at most `gapThreshold` (overlaps included)
    // become one, with the duration-weighted quality.
    static std::vector<TimedSpeakerSegment> mergeSegments(std::vector<TimedSpeakerSegment> segments,
                                                          double gapThreshold);
    // Sorted by start, without the segments shorter than the minimum duration and, when the configuration
    // asks for exclusive segments, without overlaps.
    std::vector<TimedSpeakerSegment> sanitize(std::vector<TimedSpeakerSegment> segments) const;
    // Earlier segments keep the overlapped time; a later one starts where the last kept one ends, its quality
    // scaled by the share it keeps, and goes when less than the minimum duration is left. Input sorted by
    // start.
    std::vector<TimedSpeakerSegment> excludeOverlaps(const std::vector<TimedSpeakerSegment>& segments) const;

private:
    void applyZeroVoteReembed(std::vector<std::vector<int>>& perFrameClusters,
                              const std::vector<int>& speakerCounts,
                              const std::vector<std::vector<double>>& activationSums, double frameDuration,
                              const std::vector<std::vector<double>>& centroids,
                              const SpanEmbedder& spanEmbedder) const;
    void logSpeakerCountHistogram(const std::vector<int>& speakerCounts,
                                  const std::vector<bool>& visited) const;

    OfflineDiarizerConfig config_;
    AppLogger logger_;
};

} // namespace sonqua
