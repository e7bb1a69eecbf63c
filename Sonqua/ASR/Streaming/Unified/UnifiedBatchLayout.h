#pragma once

#include <cstdint>
#include <vector>

#include "Sonqua/ASR/Streaming/Unified/UnifiedConfig.h"

namespace sonqua {

// The offline Parakeet Unified windows: whole frames of at most 15 s that overlap by at most 2 s (at
// 16 kHz: 239360 samples, 32000 overlapping, 207360 apart).
class UnifiedBatchLayout {
public:
    explicit UnifiedBatchLayout(UnifiedConfig config);

    std::int64_t windowSamples() const { return window_; }
    std::int64_t overlapSamples() const { return overlap_; }
    std::int64_t strideSamples() const { return window_ - overlap_; }

    // Where each window starts; a window that would bring nothing beyond the overlap is left out.
    std::vector<std::int64_t> chunkStarts(std::int64_t totalSamples) const;

private:
    std::int64_t window_;
    std::int64_t overlap_;
};

} // namespace sonqua
