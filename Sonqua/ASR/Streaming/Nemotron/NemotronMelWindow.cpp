/*
 * Builds the encoder's fixed-length mel input for a chunk and keeps back the frames the next chunk
 * needs. prependMelCache() joins the carried frames and the chunk's own in a new array;
 * extractMelCache() copies the chunk's tail, which the caller passes in as melCache with the next
 * chunk. The object holds sizes only, so the carried frames are the caller's to store.
 */
#include "Sonqua/ASR/Streaming/Nemotron/NemotronMelWindow.h"

#include <algorithm>

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// Copies frames [from, from + count) of `source` to frames [to, to + count) of `destination`.
void copyFrames(const MultiArray& source, std::size_t from, std::size_t count, MultiArray& destination,
                std::size_t to, std::size_t bins) {
    const std::size_t sharedBins = std::min({bins, source.shape()[1], destination.shape()[1]});
    for (std::size_t m = 0; m < sharedBins; ++m) {
        for (std::size_t t = 0; t < count; ++t) {
            const std::size_t sourceIndex[] = {0, m, from + t};
            const std::size_t destinationIndex[] = {0, m, to + t};
            destination.setNumber(destinationIndex, source.number(sourceIndex));
        }
    }
}

std::size_t frames(const MultiArray& mel) {
    return mel.shape().size() == 3 ? mel.shape()[2] : 0;
}

} // namespace

NemotronMelWindow::NemotronMelWindow(std::int64_t melFeatures, std::int64_t preEncodeCache,
                                     std::int64_t totalMelFrames)
    : melFeatures_(static_cast<std::size_t>(melFeatures)),
      preEncodeCache_(static_cast<std::size_t>(preEncodeCache)),
      totalMelFrames_(static_cast<std::size_t>(totalMelFrames)) {}

std::shared_ptr<MultiArray> NemotronMelWindow::prependMelCache(const MultiArray& chunkMel,
                                                               const MultiArray* melCache) const {
    auto window = MultiArray::make({1, melFeatures_, totalMelFrames_}, MultiArrayDataType::float32);
    if (melCache) {
        // A short cache is not moved up against the chunk: with 5 carried frames and a
        // preEncodeCache_ of 9, positions 0 to 4 are filled and 5 to 8 stay zero.
        copyFrames(*melCache, 0, std::min(frames(*melCache), preEncodeCache_), *window, 0, melFeatures_);
    }
    // The subtraction is unsigned, so it needs preEncodeCache_ below totalMelFrames_. With 121 and
    // 9, at most 112 chunk frames fit.
    const std::size_t count = std::min(totalMelFrames_ - preEncodeCache_, frames(chunkMel));
    copyFrames(chunkMel, 0, count, *window, preEncodeCache_, melFeatures_);
    return window;
}

std::shared_ptr<MultiArray> NemotronMelWindow::extractMelCache(const MultiArray& chunkMel) const {
    const std::size_t available = frames(chunkMel);
    const std::size_t count = std::min(available, preEncodeCache_);
    auto cache = MultiArray::make({1, melFeatures_, count}, MultiArrayDataType::float32);
    // With 112 frames available and 9 to keep, this copies frames 103 to 111.
    copyFrames(chunkMel, available - count, count, *cache, 0, melFeatures_);
    return cache;
}

} // namespace sonqua
