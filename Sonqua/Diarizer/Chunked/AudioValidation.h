#pragma once

#include <span>

#include "Sonqua/Diarizer/Speakers/AudioValidationResult.h"

namespace sonqua {

// Sanity checks of a whole 16 kHz input signal and of one speaker embedding. Pure functions.
struct AudioValidation {
    static constexpr float sampleRate = 16000;
    static constexpr float minimumSeconds = 1.0f;
    static constexpr float silenceThreshold = 0.01f;
    static constexpr float embeddingMagnitudeThreshold = 0.1f;

    // Too short, empty and too quiet, in that order, one issue each.
    static AudioValidationResult validateAudio(std::span<const float> samples);
    // False for an empty vector, a non-finite value or a magnitude of 0.1 or less.
    static bool validateEmbedding(std::span<const float> embedding);
};

} // namespace sonqua
