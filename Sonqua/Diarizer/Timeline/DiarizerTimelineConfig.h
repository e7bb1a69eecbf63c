#pragma once

#include <cstdint>
#include <optional>

#include "Sonqua/Diarizer/Timeline/DiarizerActivityType.h"

namespace sonqua {

// How a timeline turns frame values into segments. Durations are kept in frames; the seconds forms
// convert through the frame duration, halves rounded away from zero (0.2 s at 0.08 s is 3 frames).
struct DiarizerTimelineConfig {
    // Speaker slots: values per frame.
    std::int64_t numSpeakers = 1;
    float frameDurationSeconds = 0.08f;
    // A silent slot starts speaking when its value is strictly above this.
    float onsetThreshold = 0.5f;
    // A speaking slot stays speaking while its value is at or above this.
    float offsetThreshold = 0.5f;
    std::int64_t onsetPadFrames = 0;
    std::int64_t offsetPadFrames = 0;
    // An active run shorter than this is dropped.
    std::int64_t minFramesOn = 0;
    // A gap of at most this many frames between padded segments is closed by merging.
    std::int64_t minFramesOff = 0;
    // Finalized frames of predictions kept, the most recent ones; none: all.
    std::optional<std::int64_t> maxStoredFrames;
    DiarizerActivityType activityType = DiarizerActivityType::sigmoids;
    // Whether extracted segments are also added to the per-slot speaker records.
    bool storeSegments = true;

    // The given speaker count and frame duration, thresholds 0.5, no pads or minimums, all frames
    // kept, sigmoids, segments stored. Absent arguments give 1 speaker and 0.08 s.
    static DiarizerTimelineConfig defaultConfig(std::optional<std::int64_t> numSpeakers = std::nullopt,
                                                std::optional<float> frameDurationSeconds = std::nullopt);
    // 4 speakers at 0.08 s, otherwise as defaultConfig.
    static DiarizerTimelineConfig sortformerDefault();
    // Pads and minimum durations in seconds, converted to frames of the resolved frame duration.
    static DiarizerTimelineConfig
    fromSeconds(std::optional<std::int64_t> numSpeakers, std::optional<float> frameDurationSeconds,
                float onsetThreshold, float offsetThreshold, float onsetPadSeconds, float offsetPadSeconds,
                float minDurationOn, float minDurationOff, DiarizerActivityType activityType,
                std::optional<std::int64_t> maxStoredFrames, bool storeSegments);

    float onsetPadSeconds() const { return seconds(onsetPadFrames); }
    float offsetPadSeconds() const { return seconds(offsetPadFrames); }
    float minDurationOn() const { return seconds(minFramesOn); }
    float minDurationOff() const { return seconds(minFramesOff); }
    void setOnsetPadSeconds(float value) { onsetPadFrames = frames(value); }
    void setOffsetPadSeconds(float value) { offsetPadFrames = frames(value); }
    void setMinDurationOn(float value) { minFramesOn = frames(value); }
    void setMinDurationOff(float value) { minFramesOff = frames(value); }

    friend bool operator==(const DiarizerTimelineConfig&, const DiarizerTimelineConfig&) = default;

private:
    float seconds(std::int64_t frameCount) const {
        return static_cast<float>(frameCount) * frameDurationSeconds;
    }
    std::int64_t frames(float secondsValue) const;
};

} // namespace sonqua
