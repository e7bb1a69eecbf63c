#pragma once

#include <cstdint>
#include <vector>

#include "Sonqua/ASR/LongAudio/ClampedSampleReader.h"

namespace sonqua {

// Where a window's own audio begins, and whether it is decoded with earlier audio in front.
struct ChunkStartDecision {
    std::int64_t start = 0;
    bool useWarmupPrefix = false;

    friend bool operator==(const ChunkStartDecision&, const ChunkStartDecision&) = default;
};

// Places long-audio windows at quiet points of a recording and finds where its speech ends.
// Reads the recording through `reader`, which must outlive it; passes the source's errors on.
class ChunkStartPlanner {
public:
    explicit ChunkStartPlanner(const ClampedSampleReader& reader);

    // One start per multiple of the stride below the end (plus the first), each moved to the
    // quietest frame near it while consecutive windows still overlap by at least 480 ms.
    std::vector<ChunkStartDecision> silenceAlignedChunkStarts(std::int64_t chunkSamples,
                                                              std::int64_t strideSamples,
                                                              bool canUseWarmupPrefix) const;
    // The end of the last 1280-sample block (aligned to the end) that holds speech, or the
    // whole length when none does.
    std::int64_t speechEndSamples() const;

private:
    struct Search;

    Search search(std::int64_t firstFrame, std::int64_t lastFrame, std::int64_t previousStart,
                  std::int64_t latestStart, std::int64_t fallback, std::vector<float>& buffer) const;
    bool shouldUseWarmupPrefix(std::int64_t position) const;
    float boundaryEnergyScore(std::int64_t center, std::int64_t halfWindowSamples) const;

    const ClampedSampleReader& reader_;
};

} // namespace sonqua
