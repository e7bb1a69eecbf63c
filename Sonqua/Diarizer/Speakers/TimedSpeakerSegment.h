#pragma once

#include <string>
#include <vector>

#include "Platform/Foundation/UUID.h"

namespace sonqua {

// One speaker turn a diarizer found. Every segment made gets a fresh random id, so two made alike
// still differ.
struct TimedSpeakerSegment {
    TimedSpeakerSegment(std::string speaker, std::vector<float> speakerEmbedding, float start, float end,
                        float quality);

    // Not clamped: a segment that ends before it starts has a negative duration.
    float durationSeconds() const { return endTimeSeconds - startTimeSeconds; }

    platform::UUID id;
    std::string speakerId;
    std::vector<float> embedding;
    float startTimeSeconds;
    float endTimeSeconds;
    float qualityScore;
};

} // namespace sonqua
