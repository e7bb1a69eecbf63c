/*
 * Reads single values from a chunk's two flat prediction arrays, both through one bounds-checked
 * lookup.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerChunkResult.h"

namespace sonqua {

namespace {

float chunkValue(const std::vector<float>& values, std::int64_t frameCount, std::int64_t speaker,
                 std::int64_t frame, std::int64_t numSpeakers) {
    // The slot needs its own check: with 4 slots, slot 5 of frame 0 would give index 5, which is
    // slot 1 of frame 1.
    if (frame < 0 || frame >= frameCount || speaker < 0 || speaker >= numSpeakers) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(frame * numSpeakers + speaker);
    // Frame count and array are separate fields, so an array shorter than its count reads as 0.
    return index < values.size() ? values[index] : 0;
}

} // namespace

float DiarizerChunkResult::probability(std::int64_t speaker, std::int64_t frame,
                                       std::int64_t numSpeakers) const {
    return chunkValue(finalizedPredictions, finalizedFrameCount, speaker, frame, numSpeakers);
}

float DiarizerChunkResult::tentativeProbability(std::int64_t speaker, std::int64_t frame,
                                                std::int64_t numSpeakers) const {
    return chunkValue(tentativePredictions, tentativeFrameCount, speaker, frame, numSpeakers);
}

} // namespace sonqua
