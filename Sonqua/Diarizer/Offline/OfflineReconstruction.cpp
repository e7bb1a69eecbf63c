/*
 * Turns windowed speaker activity and cluster assignments into a time-ordered list of speaker
 * segments, and averages segment embeddings per speaker. Windows are first laid onto one global
 * frame grid, where their votes decide which clusters are active in each frame. A sweep over the
 * grid then opens and closes one segment per cluster, and the results are sorted, merged across
 * short gaps, filtered by length and, if configured, trimmed so that they do not overlap.
 * Stretches without votes can be reassigned through a caller-supplied embedder, which has to
 * happen before the sweep.
 */
#include "Sonqua/Diarizer/Offline/OfflineReconstruction.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include <fmt/format.h>
#include <fmt/ranges.h>

#include "Sonqua/Diarizer/Offline/FrameSpeakerVotes.h"
#include "Sonqua/Diarizer/Offline/ZeroVoteReembedder.h"

namespace sonqua {

namespace {

// One open segment of one cluster during the sweep.
struct Accumulator {
    // Times are in seconds. The score sum adds the cluster's mean activation in each frame, and
    // dividing it by the frame count gives the segment's quality.
    double start = 0;
    double end = 0;
    double scoreSum = 0;
    int frameCount = 0;
};

// Clusters count from zero and labels from one, so cluster 0 becomes "S1".
std::string speakerLabel(std::size_t cluster) {
    return "S" + std::to_string(cluster + 1);
}

float clampedQuality(double quality) {
    return static_cast<float>(std::clamp(quality, 0.0, 1.0));
}

} // namespace

OfflineReconstruction::OfflineReconstruction(OfflineDiarizerConfig config)
    : config_(std::move(config)), logger_("OfflineReconstruction") {}

std::vector<TimedSpeakerSegment> OfflineReconstruction::buildSegments(
    const SegmentationOutput& segmentation, const std::vector<std::vector<int>>& hardClusters,
    const std::vector<std::vector<double>>& centroids, const SpanEmbedder& spanEmbedder) const {
    const double d = segmentation.frameDuration;
    // Written as a negated comparison so that a NaN duration is rejected too; the duration is a
    // divisor below.
    if (segmentation.numChunks <= 0 || segmentation.numFrames <= 0 || !(d > 0)) {
        return {};
    }
    const auto chunks = static_cast<std::size_t>(segmentation.numChunks);
    // Keeps at least one column, so the vote table is not empty when there are no centroids.
    const std::size_t columns = std::max<std::size_t>(1, centroids.size());
    // A window without a recorded offset is placed as if windows followed each other without
    // overlap: with 10-second windows, index 3 starts at 30 seconds.
    const auto windowStart = [&](std::size_t k) {
        return k < segmentation.chunkOffsets.size()
                   ? segmentation.chunkOffsets[k]
                   : config_.segmentation.windowDurationSeconds * static_cast<double>(k);
    };
    double lastTime = 0;
    for (std::size_t k = 0; k < chunks; ++k) {
        // Takes the maximum over all windows, so the offsets need not be ascending. With
        // 0.5-second frames and 10 frames per window, starts of 0 and 2 seconds end at 5 and 7,
        // giving a grid of 14 frames.
        lastTime = std::max(lastTime, windowStart(k) + d * static_cast<double>(segmentation.numFrames));
    }
    const auto frames = static_cast<std::size_t>(std::max(1.0, std::ceil(lastTime / d)));

    FrameSpeakerVotes votes(frames, columns);
    // A negative count is raised to zero first, since casting it to an unsigned type would give a
    // huge size.
    const auto speakers = static_cast<std::size_t>(std::max<std::int64_t>(0, segmentation.numSpeakers));
    for (std::size_t k = 0; k < std::min(chunks, segmentation.speakerWeights.size()); ++k) {
        const auto& window = segmentation.speakerWeights[k];
        if (window.empty()) {
            continue;
        }
        // A window without a row of assignments gets -2 for every speaker, which is not a valid
        // cluster index.
        const std::vector<int> mapping =
            k < hardClusters.size() ? hardClusters[k] : std::vector<int>(speakers, -2);
        const double start = windowStart(k);
        for (std::size_t f = 0; f < window.size(); ++f) {
            // Snaps the window's frame to the nearest grid frame: with 0.5-second frames, a start
            // of 1.2 and f = 3, 2.7 / 0.5 = 5.4 becomes frame 5. Overlapping windows meet on the
            // same grid frame this way. The clamp keeps a window with more rows than numFrames
            // inside the grid.
            const double position = std::round((start + d * static_cast<double>(f)) / d);
            const auto g =
                static_cast<std::size_t>(std::clamp(position, 0.0, static_cast<double>(frames - 1)));
            votes.addWindowFrame(g, window[f], mapping);
        }
    }
    // Everything read from the votes from here on needs all windows to have been added.
    const auto mean = votes.meanActivation();
    const auto counts = votes.speakerCounts(speakers);
    std::vector<bool> visited(frames);
    for (std::size_t g = 0; g < frames; ++g) {
        visited[g] = votes.visited(g);
    }
    logSpeakerCountHistogram(counts, visited);
    auto perFrameClusters = votes.frameClusters(counts);
    // Changes only the cluster lists, so the sweep below picks up the new assignment while the
    // mean activations used for quality stay as voted.
    if (config_.zeroVoteReembed.enabled && spanEmbedder && !centroids.empty()) {
        applyZeroVoteReembed(perFrameClusters, counts, votes.activationSums(), d, centroids, spanEmbedder);
    }

    std::vector<std::pair<int, TimedSpeakerSegment>> emitted;
    // The segment carries its cluster's centroid narrowed to float. A cluster without one gets
    // zeros of the same length as the others, or an empty embedding when there are no centroids at
    // all. The cluster must not be negative, as it is cast to an unsigned index.
    const auto emit = [&](int cluster, const Accumulator& accumulator, double end) {
        std::vector<float> embedding;
        if (static_cast<std::size_t>(cluster) < centroids.size()) {
            const auto& centroid = centroids[static_cast<std::size_t>(cluster)];
            embedding.assign(centroid.begin(), centroid.end());
        } else if (!centroids.empty()) {
            embedding.assign(centroids.front().size(), 0.0f);
        }
        emitted.emplace_back(
            cluster,
            TimedSpeakerSegment(speakerLabel(static_cast<std::size_t>(cluster)), std::move(embedding),
                                static_cast<float>(accumulator.start), static_cast<float>(end),
                                clampedQuality(accumulator.scoreSum / accumulator.frameCount)));
    };
    // Keyed by cluster, so a cluster has at most one open segment while different clusters may
    // overlap in time.
    std::map<int, Accumulator> open;
    for (std::size_t g = 0; g < frames; ++g) {
        const double t = static_cast<double>(g) * d;
        const auto& current = perFrameClusters[g];
        for (auto it = open.begin(); it != open.end();) {
            // A cluster missing from this frame ends where the frame starts. Closing comes before
            // opening, and a cluster that returns later starts a new segment.
            if (std::find(current.begin(), current.end(), it->first) == current.end()) {
                if (it->second.start < t) {
                    emit(it->first, it->second, t);
                }
                // Erasing invalidates the iterator, so the loop continues from the one returned.
                it = open.erase(it);
            } else {
                ++it;
            }
        }
        for (const int cluster : current) {
            // A cluster beyond the vote columns has no activation to read and adds 0 to the score.
            const double e = static_cast<std::size_t>(cluster) < columns
                                 ? mean[g][static_cast<std::size_t>(cluster)]
                                 : 0.0;
            auto found = open.find(cluster);
            if (found == open.end()) {
                open.emplace(cluster, Accumulator{t, t + d, e, 1});
            } else {
                found->second.end = t + d;
                found->second.scoreSum += e;
                found->second.frameCount += 1;
            }
        }
    }
    // Clusters active in the last frame meet no later frame that would close them, so they are
    // emitted here.
    for (const auto& [cluster, accumulator] : open) {
        if (accumulator.start < accumulator.end) {
            emit(cluster, accumulator, accumulator.end);
        }
    }
    // Segments were emitted in the order they closed, not the order they started. Equal starts are
    // ordered by cluster to keep the result deterministic.
    std::stable_sort(emitted.begin(), emitted.end(), [](const auto& a, const auto& b) {
        if (a.second.startTimeSeconds != b.second.startTimeSeconds) {
            return a.second.startTimeSeconds < b.second.startTimeSeconds;
        }
        return a.first < b.first;
    });
    std::vector<TimedSpeakerSegment> segments;
    segments.reserve(emitted.size());
    for (auto& entry : emitted) {
        segments.push_back(std::move(entry.second));
    }
    // The larger setting wins: 0.1 and 0.5 seconds allow merging across gaps of up to 0.5.
    const double gap =
        std::max(config_.postProcessing.minGapDurationSeconds, config_.segmentation.minDurationOff);
    return sanitize(mergeSegments(std::move(segments), gap));
}

// Gives the plain mean of each speaker's segment embeddings; a long segment weighs no more than a
// short one.
std::map<std::string, std::vector<float>>
OfflineReconstruction::buildSpeakerDatabase(const std::vector<TimedSpeakerSegment>& segments) {
    std::map<std::string, std::vector<float>> sums;
    std::map<std::string, std::size_t> counts;
    for (const auto& segment : segments) {
        // A speaker's first segment seeds the sum, so only later ones are added. The seed also
        // fixes the length of the result.
        auto [entry, inserted] = sums.try_emplace(segment.speakerId, segment.embedding);
        if (!inserted) {
            // Embeddings of another length add over the positions both have.
            for (std::size_t i = 0; i < std::min(entry->second.size(), segment.embedding.size()); ++i) {
                entry->second[i] += segment.embedding[i];
            }
        }
        ++counts[segment.speakerId];
    }
    for (auto& [speaker, sum] : sums) {
        const float scale = 1.0f / static_cast<float>(counts[speaker]);
        for (float& value : sum) {
            value *= scale;
        }
    }
    return sums;
}

// Joins neighbours in start order that share a speaker and lie close enough together. Two segments
// of one speaker with another speaker's segment sorted between them stay apart, however small the
// gap. The joined segment keeps the first one's embedding.
std::vector<TimedSpeakerSegment>
OfflineReconstruction::mergeSegments(std::vector<TimedSpeakerSegment> segments, double gapThreshold) {
    if (segments.empty()) {
        return segments;
    }
    std::stable_sort(segments.begin(), segments.end(),
                     [](const auto& a, const auto& b) { return a.startTimeSeconds < b.startTimeSeconds; });
    std::vector<TimedSpeakerSegment> merged;
    TimedSpeakerSegment current = segments.front();
    for (std::size_t i = 1; i < segments.size(); ++i) {
        const TimedSpeakerSegment& next = segments[i];
        const double gap =
            static_cast<double>(next.startTimeSeconds) - static_cast<double>(current.endTimeSeconds);
        // Overlapping segments have a negative gap, so with a threshold of zero or more they are
        // merged as well.
        if (next.speakerId != current.speakerId || gap > gapThreshold) {
            merged.push_back(std::move(current));
            current = next;
            continue;
        }
        const double currentLength =
            static_cast<double>(current.endTimeSeconds) - static_cast<double>(current.startTimeSeconds);
        const double nextLength =
            static_cast<double>(next.endTimeSeconds) - static_cast<double>(next.startTimeSeconds);
        const double total = currentLength + nextLength;
        // Weights quality by length: 0–2 s at 0.8 and 2.3–3.3 s at 0.5 give (1.6 + 0.5) / 3 = 0.7.
        // Two segments of zero length fall back to the plain average, which avoids dividing by
        // zero.
        const double quality =
            total > 0 ? (current.qualityScore * currentLength + next.qualityScore * nextLength) / total
                      : (static_cast<double>(current.qualityScore) + next.qualityScore) / 2;
        // The next segment may end inside the current one, so the later end is kept.
        current = TimedSpeakerSegment(current.speakerId, current.embedding, current.startTimeSeconds,
                                      std::max(current.endTimeSeconds, next.endTimeSeconds),
                                      clampedQuality(quality));
    }
    merged.push_back(std::move(current));
    return merged;
}

// Drops segments shorter than the larger of the two configured minimums. It runs after merging, so
// short pieces that were joined into a long enough segment survive.
std::vector<TimedSpeakerSegment>
OfflineReconstruction::sanitize(std::vector<TimedSpeakerSegment> segments) const {
    std::stable_sort(segments.begin(), segments.end(),
                     [](const auto& a, const auto& b) { return a.startTimeSeconds < b.startTimeSeconds; });
    const auto minimum = std::max(static_cast<float>(config_.embedding.minSegmentDurationSeconds),
                                  static_cast<float>(config_.segmentation.minDurationOn));
    std::erase_if(segments, [minimum](const auto& segment) {
        return segment.endTimeSeconds - segment.startTimeSeconds < minimum;
    });
    return config_.postProcessing.exclusiveSegments ? excludeOverlaps(segments) : segments;
}

// Gives overlapped time to the segment that comes first, so the input must be sorted by start.
// Each kept segment begins no earlier than the previous one ends, which is why comparing with the
// last kept segment is enough.
std::vector<TimedSpeakerSegment>
OfflineReconstruction::excludeOverlaps(const std::vector<TimedSpeakerSegment>& segments) const {
    std::vector<TimedSpeakerSegment> kept;
    const double minimum = config_.embedding.minSegmentDurationSeconds;
    for (const auto& segment : segments) {
        const double start = segment.startTimeSeconds;
        const double end = segment.endTimeSeconds;
        const double newStart =
            kept.empty() ? start : std::max(start, static_cast<double>(kept.back().endTimeSeconds));
        // Drops a segment that is fully covered, or whose remainder is shorter than the minimum.
        if (end <= newStart || end - newStart < minimum) {
            continue;
        }
        const double oldLength = end - start;
        // Quality shrinks with the share that is left: after a segment ending at 5 s, one from 4
        // to 8 s at 0.8 becomes 5 to 8 s at 0.8 × 3/4 = 0.6.
        const double factor = oldLength > 0 ? (end - newStart) / oldLength : 1.0;
        kept.emplace_back(segment.speakerId, segment.embedding, static_cast<float>(newStart),
                          segment.endTimeSeconds, clampedQuality(segment.qualityScore * factor));
    }
    return kept;
}

// Looks for runs of frames to reassign, embeds the audio of each and replaces the run's clusters
// with the one chosen from the centroids. The lists are edited in place.
void OfflineReconstruction::applyZeroVoteReembed(std::vector<std::vector<int>>& perFrameClusters,
                                                 const std::vector<int>& speakerCounts,
                                                 const std::vector<std::vector<double>>& activationSums,
                                                 double frameDuration,
                                                 const std::vector<std::vector<double>>& centroids,
                                                 const SpanEmbedder& spanEmbedder) const {
    const auto runs = ZeroVoteReembedder::detectRuns(speakerCounts, activationSums, frameDuration,
                                                     config_.zeroVoteReembed.minDurationSeconds);
    for (const auto& [begin, end] : runs) {
        // Runs are half-open, so frames 10 to 30 at 0.5 seconds cover 5 to 15 seconds.
        const double from = static_cast<double>(begin) * frameDuration;
        const double to = static_cast<double>(end) * frameDuration;
        std::optional<ZeroVoteReembedder::Assignment> assigned;
        if (const auto embedding = spanEmbedder(from, to)) {
            assigned = ZeroVoteReembedder::assignment(
                std::vector<double>(embedding->begin(), embedding->end()), centroids);
        }
        // Reached when the embedder returns nothing or no assignment can be made from its result;
        // the run's existing clusters are then left alone and the next run is tried.
        if (!assigned) {
            logger_.warning(
                fmt::format("Zero-vote re-embed [{:.2f}s–{:.2f}s]: embedding failed; keeping tie-break "
                            "assignment",
                            from, to));
            continue;
        }
        for (std::size_t g = begin; g < end; ++g) {
            // Replaces the whole list, leaving exactly one active cluster in the frame.
            perFrameClusters[g] = {static_cast<int>(assigned->clusterIndex)};
        }
        std::vector<std::string> cosines;
        for (const double cosine : assigned->cosines) {
            cosines.push_back(fmt::format("{:.3f}", cosine));
        }
        logger_.info(fmt::format("Zero-vote re-embed [{:.2f}s–{:.2f}s]: assigned {} (cosines [{}])", from, to,
                                 speakerLabel(assigned->clusterIndex), fmt::join(cosines, ", ")));
    }
}

// Logs how many visited frames have each speaker count: counts 1, 1, 2, 0 with the last frame
// unvisited give "1:2, 2:1". The visited list must be at least as long as the counts.
void OfflineReconstruction::logSpeakerCountHistogram(const std::vector<int>& speakerCounts,
                                                     const std::vector<bool>& visited) const {
    std::map<int, std::size_t> histogram;
    for (std::size_t g = 0; g < speakerCounts.size(); ++g) {
        if (visited[g]) {
            ++histogram[speakerCounts[g]];
        }
    }
    if (histogram.empty()) {
        return;
    }
    std::vector<std::string> entries;
    for (const auto& [count, frames] : histogram) {
        entries.push_back(fmt::format("{}:{}", count, frames));
    }
    logger_.debug(fmt::format("Speaker-count histogram {}", fmt::join(entries, ", ")));
}

} // namespace sonqua
