#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Sonqua/ASR/Decoding/TdtDecoderState.h"

namespace sonqua {

// The result of one decoding call. ySequence, timestamps, tokenDurations and tokenConfidences
// always have one entry per emitted token; suppressedTokens and suppressedTimestamps one per
// token that was decoded but held back.
struct TdtHypothesis {
    // Sum of the emitted tokens' confidences.
    float score = 0;
    std::vector<int> ySequence;
    // The call's working state: the caller's arrays, with the other fields as they were when
    // decoding began.
    std::optional<TdtDecoderState> decState;
    // Global encoder frame of each token (frame within the call plus its global offset).
    std::vector<std::int64_t> timestamps;
    // Frames the decoder advanced after each token.
    std::vector<std::int64_t> tokenDurations;
    // Each token's probability, clamped to [0, 1].
    std::vector<float> tokenConfidences;
    std::vector<int> suppressedTokens;
    std::vector<std::int64_t> suppressedTimestamps;
    // The last token emitted or suppressed; the state's lastToken when none was.
    std::optional<int> lastToken;
};

} // namespace sonqua
