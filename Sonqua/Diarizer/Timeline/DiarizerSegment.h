#pragma once

#include <compare>
#include <cstdint>
#include <string>

#include "Platform/Foundation/UUID.h"

namespace sonqua {

// One stretch of speech of one speaker slot, in model frames: [startFrame, endFrame). The identifier
// and the frame duration are fixed at creation; the rest may be changed in place. Two segments are
// equal when they cover the same frames of the same slot, whatever their identifiers and activities.
class DiarizerSegment {
public:
    DiarizerSegment(std::int64_t slot, std::int64_t start, std::int64_t end, bool finalized,
                    float frameDuration, float meanActivity = 0);
    // Times become frames by dividing by the frame duration, halves rounded away from zero.
    static DiarizerSegment fromTimes(std::int64_t speakerIndex, float startTime, float endTime,
                                     bool finalized, float frameDurationSeconds, float activity = 0);

    const platform::UUID& id() const { return id_; }
    float frameDurationSeconds() const { return frameDurationSeconds_; }

    std::int64_t speakerIndex;
    // Negative when an onset pad reaches before frame 0.
    std::int64_t startFrame;
    // Exclusive.
    std::int64_t endFrame;
    bool isFinalized;
    // The mean evaluated activity over the segment's active frames.
    float activity;

    float startTime() const { return frameDurationSeconds_ * static_cast<float>(startFrame); }
    float endTime() const { return frameDurationSeconds_ * static_cast<float>(endFrame); }
    std::int64_t length() const { return endFrame - startFrame; }
    float duration() const { return frameDurationSeconds_ * static_cast<float>(length()); }
    // "Speaker 2" for slot 2: the slot number itself.
    std::string speakerLabel() const;

    // Segments that only touch overlap too.
    bool overlaps(const DiarizerSegment& other) const;
    // Takes in the other's span, its activity weighted by length.
    void absorb(const DiarizerSegment& other);
    void extendEnd(std::int64_t frame);
    void extendStart(std::int64_t frame);

    friend bool operator==(const DiarizerSegment& a, const DiarizerSegment& b) {
        return a.startFrame == b.startFrame && a.endFrame == b.endFrame && a.speakerIndex == b.speakerIndex;
    }
    // By start, then end, then slot.
    friend std::strong_ordering operator<=>(const DiarizerSegment& a, const DiarizerSegment& b);

private:
    platform::UUID id_;
    float frameDurationSeconds_;
};

} // namespace sonqua
