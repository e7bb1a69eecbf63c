/*
 * Finds stretches of frames with one speaker but no cluster activation, and picks the closest
 * centroid for an embedding by cosine similarity. The two steps share no state and don't call each
 * other; computing an embedding for a run lies with the caller.
 */
#include "Sonqua/Diarizer/Offline/ZeroVoteReembedder.h"

#include <algorithm>
#include <cmath>

namespace sonqua {

std::vector<std::pair<std::size_t, std::size_t>>
ZeroVoteReembedder::detectRuns(const std::vector<int>& speakerCountPerFrame,
                               const std::vector<std::vector<double>>& activationSums, double frameDuration,
                               double minDurationSeconds) {
    std::vector<std::pair<std::size_t, std::size_t>> runs;
    // Written as a negation so that a NaN duration is refused along with zero and negative ones.
    if (!(frameDuration > 0) || speakerCountPerFrame.empty() || activationSums.empty()) {
        return runs;
    }
    const std::size_t frames = std::min(speakerCountPerFrame.size(), activationSums.size());
    // The end is exclusive: frames 4 to 7 at 0.5 s each last 1.5 s, which passes a minimum of 1 s.
    const auto keep = [&](std::size_t begin, std::size_t end) {
        if (frameDuration * static_cast<double>(end - begin) >= minDurationSeconds) {
            runs.emplace_back(begin, end);
        }
    };
    bool runOpen = false;
    std::size_t runStart = 0;
    for (std::size_t g = 0; g < frames; ++g) {
        const auto& sums = activationSums[g];
        // A frame with an empty list of sums also passes all_of, so with a speaker count of 1 it
        // belongs to a run.
        const bool zeroVote = speakerCountPerFrame[g] == 1 &&
                              std::all_of(sums.begin(), sums.end(), [](double v) { return v == 0; });
        if (zeroVote && !runOpen) {
            runOpen = true;
            runStart = g;
        } else if (!zeroVote && runOpen) {
            keep(runStart, g);
            runOpen = false;
        }
    }
    // A run that reaches the last frame meets no closing frame in the loop, so it is closed here.
    if (runOpen) {
        keep(runStart, frames);
    }
    return runs;
}

std::optional<ZeroVoteReembedder::Assignment>
ZeroVoteReembedder::assignment(const std::vector<double>& embedding,
                               const std::vector<std::vector<double>>& centroids) {
    if (embedding.empty() || centroids.empty() ||
        !std::all_of(embedding.begin(), embedding.end(), [](double v) { return std::isfinite(v); })) {
        return std::nullopt;
    }
    double embeddingNorm = 0;
    for (const double v : embedding) {
        embeddingNorm += v * v;
    }
    Assignment result;
    // Starting at minus infinity lets the first centroid win even when its cosine is negative.
    double best = -INFINITY;
    for (std::size_t c = 0; c < centroids.size(); ++c) {
        const auto& centroid = centroids[c];
        if (centroid.size() != embedding.size()) {
            return std::nullopt;
        }
        double dot = 0;
        double centroidNorm = 0;
        for (std::size_t i = 0; i < centroid.size(); ++i) {
            dot += embedding[i] * centroid[i];
            centroidNorm += centroid[i] * centroid[i];
        }
        // A zero vector on either side gives 0 / 0, which is NaN, and the check below then drops
        // the whole assignment rather than just that centroid.
        const double cosine = dot / std::sqrt(embeddingNorm * centroidNorm);
        if (!std::isfinite(cosine)) {
            return std::nullopt;
        }
        result.cosines.push_back(cosine);
        if (cosine > best) {
            best = cosine;
            result.clusterIndex = c;
        }
    }
    return result;
}

} // namespace sonqua
