/*
 * Creates, widens, merges and orders speech segments held as whole frame numbers. Seconds enter
 * only through fromTimes, and the widening methods move a bound outward or leave it alone.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerSegment.h"

#include <algorithm>
#include <cmath>
#include <tuple>

namespace sonqua {

DiarizerSegment::DiarizerSegment(std::int64_t slot, std::int64_t start, std::int64_t end, bool finalized,
                                 float frameDuration, float meanActivity)
    : speakerIndex(slot), startFrame(start), endFrame(end), isFinalized(finalized), activity(meanActivity),
      id_(platform::UUID::random()), frameDurationSeconds_(frameDuration) {}

DiarizerSegment DiarizerSegment::fromTimes(std::int64_t speakerIndex, float startTime, float endTime,
                                           bool finalized, float frameDurationSeconds, float activity) {
    // std::round rounds halves away from zero.
    const auto frame = [frameDurationSeconds](float time) {
        // With 0.5 s frames, 1.25 s is 2.5 frames and becomes 3. The frame duration must not be
        // zero, as an infinite quotient has no defined integer value.
        return static_cast<std::int64_t>(std::round(time / frameDurationSeconds));
    };
    return {speakerIndex, frame(startTime), frame(endTime), finalized, frameDurationSeconds, activity};
}

std::string DiarizerSegment::speakerLabel() const {
    return "Speaker " + std::to_string(speakerIndex);
}

// Slots are not compared, so segments of different speakers can overlap.
bool DiarizerSegment::overlaps(const DiarizerSegment& other) const {
    return endFrame >= other.startFrame && other.endFrame >= startFrame;
}

void DiarizerSegment::absorb(const DiarizerSegment& other) {
    // Both lengths are read before the bounds move, or the weights would come from the merged
    // span.
    const auto a = static_cast<float>(length());
    const auto b = static_cast<float>(other.length());
    // 10 frames at 0.8 and 30 at 0.4 give (8 + 12) / 40 = 0.5. A gap between the two adds no
    // weight, and two empty segments give 0 instead of 0 / 0.
    activity = a + b > 0 ? (activity * a + other.activity * b) / (a + b) : 0;
    startFrame = std::min(startFrame, other.startFrame);
    endFrame = std::max(endFrame, other.endFrame);
}

void DiarizerSegment::extendEnd(std::int64_t frame) {
    endFrame = std::max(endFrame, frame);
}

void DiarizerSegment::extendStart(std::int64_t frame) {
    startFrame = std::min(startFrame, frame);
}

std::strong_ordering operator<=>(const DiarizerSegment& a, const DiarizerSegment& b) {
    return std::tie(a.startFrame, a.endFrame, a.speakerIndex) <=>
           std::tie(b.startFrame, b.endFrame, b.speakerIndex);
}

} // namespace sonqua
