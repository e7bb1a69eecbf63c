/*
 * Writes scripted tokens as plain numbers into the first samples of a silent signal's frames. Both
 * setters reach their frame through one bounds-checked lookup, which also puts down the marker,
 * and return the object so that calls can be chained.
 */
#include "tests/Support/ScriptedTdtSignal.h"

#include <algorithm>
#include <stdexcept>

#include <fmt/format.h>

namespace tamsel::testing {

ScriptedTdtSignal::ScriptedTdtSignal(std::size_t sampleCount, float scale, bool marked)
    : samples_(sampleCount, 0.0f), scale_(scale), marked_(marked) {}

float* ScriptedTdtSignal::frameStart(std::int64_t frame) {
    const std::size_t skipped = marked_ ? markerSamples : 0;
    // Asks for room for all eight token slots, 26 samples or 28 with a marker, so a frame that
    // passes the check can take its tokens up to the limit.
    const std::size_t needed = skipped + Layout::signalHeader + Layout::tokenWidth * maxTokensPerFrame;
    if (frame < 0 || static_cast<std::size_t>(frame) * samplesPerFrame + needed > samples_.size())
        throw std::out_of_range(fmt::format("frame {} is outside the signal", frame));
    float* start = samples_.data() + static_cast<std::size_t>(frame) * samplesPerFrame;
    if (marked_) {
        std::copy_n(marker, markerSamples, start);
    }
    return start + skipped;
}

ScriptedTdtSignal& ScriptedTdtSignal::token(std::int64_t frame, int tokenId, int durationClass,
                                            float probability) {
    float* values = frameStart(frame);
    // Adding 0.5 before truncating recovers the count when dividing and multiplying by the scale
    // lands just below it: 2.9999998 still gives 3.
    const auto count = static_cast<std::size_t>(values[0] * scale_ + 0.5f);
    if (count == maxTokensPerFrame)
        throw std::out_of_range(fmt::format("frame {} holds {} tokens already", frame, count));
    float* slot = values + Layout::signalHeader + Layout::tokenWidth * count;
    slot[0] = static_cast<float>(tokenId) / scale_;
    slot[1] = static_cast<float>(durationClass) / scale_;
    slot[2] = probability / scale_;
    values[0] = static_cast<float>(count + 1) / scale_;
    return *this;
}

ScriptedTdtSignal& ScriptedTdtSignal::blankDuration(std::int64_t frame, int durationClass) {
    // With 1 subtracted, untouched silence reads as class 1.
    frameStart(frame)[1] = static_cast<float>(durationClass - 1) / scale_;
    return *this;
}

} // namespace tamsel::testing
