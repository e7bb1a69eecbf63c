#pragma once

#include <cstdint>

namespace sonqua {

// How the chunked diarizer cuts, matches and reports.
struct DiarizerConfig {
    // The speaker database's speaker threshold is 1.2 × this, its embedding threshold 0.8 × this.
    float clusteringThreshold = 0.7f;
    // Seconds: the least speech that founds a speaker, and the shortest segment reported.
    float minSpeechDuration = 1.0f;
    float minEmbeddingUpdateDuration = 2.0f;
    // Kept for callers; segments are not merged across gaps.
    float minSilenceGap = 0.5f;
    // Kept for callers; the number of speakers is not fixed.
    std::int64_t numClusters = -1;
    // Frames of activity a local speaker needs in a chunk to be matched and to get segments.
    float minActiveFramesCount = 10.0f;
    // The result then carries the speaker database and the stage timings.
    bool debugMode = false;
    // Seconds, rounded to whole seconds (halves away from zero).
    float chunkDuration = 10.0f;
    float chunkOverlap = 0.0f;

    static DiarizerConfig defaultConfig() { return {}; }

    friend bool operator==(const DiarizerConfig&, const DiarizerConfig&) = default;
};

} // namespace sonqua
