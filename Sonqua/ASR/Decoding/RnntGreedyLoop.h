#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "Sonqua/ASR/Decoding/RnntDecodingSteps.h"

namespace sonqua {

// What distinguishes one family's greedy search from another's.
struct RnntGreedyOptions {
    std::int64_t blankId = 0;
    // A frame moves on after this many emissions even without a blank.
    std::int64_t maxSymbolsPerFrame = 1;
    // A token that ends the call where it is chosen, unemitted (the end of an utterance).
    std::optional<std::int64_t> stopId;
};

// The greedy RNN-transducer search: at each frame, tokens are chosen and emitted until the blank or
// the frame's limit, then the next frame; the stop token, when the model has one, ends the call.
struct RnntGreedyLoop {
    // Decodes frames [begin, end) and commits the hypothesis. Returns whether the stop token ended the
    // call. The steps' errors pass through, uncommitted.
    static bool run(RnntDecodingSteps& steps, std::size_t begin, std::size_t end,
                    const RnntGreedyOptions& options);
};

} // namespace sonqua
