/*
 * Each planned window advances consumedSamples_ to its end, and the next call measures its new
 * audio from there. After a window marked last, nothing more is planned until reset().
 */
#include "Sonqua/ASR/Streaming/Unified/UnifiedStreamingWindower.h"

#include <algorithm>

namespace sonqua {

std::optional<UnifiedStreamingWindower::WindowPlan>
UnifiedStreamingWindower::nextWindow(std::int64_t totalSamples, bool isFinal) {
    if (finalFlushEmitted_) {
        return std::nullopt;
    }
    const std::int64_t need = config_.chunkSamples() + (consumedSamples_ == 0 ? config_.rightSamples() : 0);
    const std::int64_t target = consumedSamples_ + need;
    std::int64_t end = 0;
    if (totalSamples >= target) {
        end = target;
    } else if (isFinal &&
               (consumedSamples_ < totalSamples || (consumedSamples_ == totalSamples && totalSamples >= 1))) {
        end = totalSamples;
    } else {
        return std::nullopt;
    }
    const bool last = isFinal && end >= totalSamples;
    finalFlushEmitted_ = last;
    const std::int64_t frame = config_.frameSamples;
    const std::int64_t reach = std::max<std::int64_t>(0, end - config_.windowSamples());
    // Rounds up to a whole frame, which keeps the window within windowSamples: with 1280-sample
    // frames, a reach of 2000 starts at 2560.
    const std::int64_t start = (reach + frame - 1) / frame * frame;
    consumedSamples_ = end;
    return WindowPlan{start, end, start / frame, last ? 0 : config_.rightFrames};
}

void UnifiedStreamingWindower::reset() {
    consumedSamples_ = 0;
    decodedFrames_ = 0;
    finalFlushEmitted_ = false;
}

} // namespace sonqua
