/*
 * Sets up and empties the streaming state, whose vectors grow and shrink with the valid frames
 * while their reserved capacity stays.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerStreamingState.h"

#include <algorithm>

namespace sonqua {

namespace {

std::size_t sortformerStateFrames(int frames) {
    return static_cast<std::size_t>(std::max(frames, 0));
}

} // namespace

SortformerStreamingState::SortformerStreamingState(const SortformerConfig& config)
    : meanSilenceEmbedding(sortformerStateFrames(config.preEncoderDims), 0.0f) {
    // Only capacity is reserved; the silence mean alone starts at full size, as zeros, because the
    // updater requires preEncoderDims values in it.
    const std::size_t dims = sortformerStateFrames(config.preEncoderDims);
    spkcache.reserve(sortformerStateFrames(config.spkcacheLen + config.spkcacheUpdatePeriod) * dims);
    fifo.reserve(sortformerStateFrames(config.fifoLen + config.chunkLen) * dims);
}

void SortformerStreamingState::cleanup() {
    spkcache.clear();
    spkcacheLength = 0;
    spkcachePreds.reset();
    fifo.clear();
    fifoLength = 0;
    fifoPreds.reset();
    meanSilenceEmbedding.clear();
    silenceFrameCount = 0;
}

} // namespace sonqua
