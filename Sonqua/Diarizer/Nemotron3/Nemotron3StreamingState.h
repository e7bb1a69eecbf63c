#pragma once

#include <cstddef>
#include <vector>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"

namespace sonqua {

// What the diarizer remembers between chunks: a FIFO of the latest frame embeddings and a speaker
// cache of frames chosen to represent every speaker, each with the model's predictions for its frames.
// The buffers keep their full capacity (zeros past the valid frames) so the model inputs keep fixed
// shapes; the lengths say how much of each is real. Frame-major throughout.
struct Nemotron3StreamingState {
    // spkcacheLen × preEncoderDims values.
    std::vector<float> spkcache;
    std::size_t spkcacheLength = 0;
    // spkcacheLen × numSpeakers values; meaningful once compressed.
    std::vector<float> spkcachePreds;
    bool spkcacheCompressed = false;
    // fifoLen × preEncoderDims values.
    std::vector<float> fifo;
    std::size_t fifoLength = 0;
    // fifoLen × numSpeakers values.
    std::vector<float> fifoPreds;

    explicit Nemotron3StreamingState(const Nemotron3Config& config);

    friend bool operator==(const Nemotron3StreamingState&, const Nemotron3StreamingState&) = default;
};

} // namespace sonqua
