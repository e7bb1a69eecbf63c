#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "Sonqua/Shared/Recognition/ASRResult.h"
#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// Turns a decoded token list into per-token timings in seconds. Holds the vocabulary by
// reference; the caller keeps it alive.
class TokenTimingBuilder {
public:
    // `defaultDelayFrames` is the emission delay when TDT_EMISSION_DELAY_FRAMES does not set one.
    explicit TokenTimingBuilder(const Vocabulary& vocabulary, std::int64_t defaultDelayFrames = 1);

    // Sorted by frame; each token starts TDT_EMISSION_DELAY_FRAMES (else the default delay) frames
    // before its frame. Nothing when the timestamps or confidences do not match the tokens.
    std::vector<TokenTiming> timings(std::span<const int> tokenIds, std::span<const std::int64_t> timestamps,
                                     std::span<const float> confidences,
                                     std::span<const std::int64_t> tokenDurations) const;

private:
    const Vocabulary& vocabulary_;
    std::int64_t defaultDelayFrames_;
};

} // namespace sonqua
