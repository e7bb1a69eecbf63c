/*
 * Allocates the state's buffers at full configured capacity, filled with zeros, while both lengths
 * start at 0.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StreamingState.h"

#include <algorithm>

namespace sonqua {

namespace {

std::size_t stateFrames(int frames) {
    // A negative configured length gives an empty buffer; the bare cast would ask for an enormous
    // one.
    return static_cast<std::size_t>(std::max(frames, 0));
}

} // namespace

Nemotron3StreamingState::Nemotron3StreamingState(const Nemotron3Config& config)
    : spkcache(stateFrames(config.spkcacheLen) * Nemotron3Config::preEncoderDims, 0.0f),
      spkcachePreds(stateFrames(config.spkcacheLen) * Nemotron3Config::numSpeakers, 0.0f),
      fifo(stateFrames(config.fifoLen) * Nemotron3Config::preEncoderDims, 0.0f),
      fifoPreds(stateFrames(config.fifoLen) * Nemotron3Config::numSpeakers, 0.0f) {}

} // namespace sonqua
