/*
 * Resolves optional arguments into a complete timeline configuration and turns durations in
 * seconds into whole frames. defaultConfig settles the speaker count and frame duration first, and
 * fromSeconds builds on its result, because each seconds setter divides by the frame duration the
 * object holds at that moment.
 */
#include "Sonqua/Diarizer/Timeline/DiarizerTimelineConfig.h"

#include <cmath>

namespace sonqua {

DiarizerTimelineConfig DiarizerTimelineConfig::defaultConfig(std::optional<std::int64_t> numSpeakers,
                                                             std::optional<float> frameDurationSeconds) {
    DiarizerTimelineConfig config;
    config.numSpeakers = numSpeakers.value_or(1);
    config.frameDurationSeconds = frameDurationSeconds.value_or(0.08f);
    return config;
}

DiarizerTimelineConfig DiarizerTimelineConfig::sortformerDefault() {
    return defaultConfig(4, 0.08f);
}

DiarizerTimelineConfig DiarizerTimelineConfig::fromSeconds(
    std::optional<std::int64_t> numSpeakers, std::optional<float> frameDurationSeconds, float onsetThreshold,
    float offsetThreshold, float onsetPadSeconds, float offsetPadSeconds, float minDurationOn,
    float minDurationOff, DiarizerActivityType activityType, std::optional<std::int64_t> maxStoredFrames,
    bool storeSegments) {
    DiarizerTimelineConfig config = defaultConfig(numSpeakers, frameDurationSeconds);
    config.onsetThreshold = onsetThreshold;
    config.offsetThreshold = offsetThreshold;
    // These four setters round to whole frames, so the seconds getters can return another value
    // than the one passed: at 0.08 s per frame, 0.1 s is 1.25 frames, is stored as 1 and reads
    // back as 0.08 s. Assigning frameDurationSeconds afterwards would leave the frame counts alone
    // and change the seconds they stand for.
    config.setOnsetPadSeconds(onsetPadSeconds);
    config.setOffsetPadSeconds(offsetPadSeconds);
    config.setMinDurationOn(minDurationOn);
    config.setMinDurationOff(minDurationOff);
    config.activityType = activityType;
    config.maxStoredFrames = maxStoredFrames;
    config.storeSegments = storeSegments;
    return config;
}

std::int64_t DiarizerTimelineConfig::frames(float secondsValue) const {
    // std::round rounds halves away from zero.
    return static_cast<std::int64_t>(std::round(secondsValue / frameDurationSeconds));
}

} // namespace sonqua
