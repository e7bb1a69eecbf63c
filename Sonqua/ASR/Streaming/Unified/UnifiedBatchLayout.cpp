/*
 * Turns a configuration into window geometry counted in whole encoder frames, from which the
 * window starts of a recording are then planned.
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedBatchLayout.h"

#include <algorithm>
#include <stdexcept>

namespace sonqua {

UnifiedBatchLayout::UnifiedBatchLayout(UnifiedConfig config) {
    const std::int64_t frame = config.frameSamples;
    window_ = frame * (15 * config.sampleRate / frame);
    // Rounded down like the window, so the stride is a whole number of frames too.
    overlap_ = frame * (std::min(window_ / 2, 2 * config.sampleRate) / frame);
    // A frame longer than half the window would leave the windows standing still.
    if (window_ - overlap_ < 1) {
        throw std::invalid_argument("A unified batch window must be longer than its overlap");
    }
}

std::vector<std::int64_t> UnifiedBatchLayout::chunkStarts(std::int64_t totalSamples) const {
    if (totalSamples < 1) {
        return {};
    }
    std::vector<std::int64_t> starts{0};
    const std::int64_t stride = strideSamples();
    for (std::int64_t s = stride; s < totalSamples; s += stride) {
        // 239000 samples give one start: 207360 + 32000 is not below 239000.
        if (s + overlap_ < totalSamples) {
            starts.push_back(s);
        }
    }
    return starts;
}

} // namespace sonqua
