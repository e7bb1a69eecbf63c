/*
 * Judges a signal by its duration and its root mean square level, and an embedding by its
 * magnitude. The signal check gathers its findings in one list and derives the verdict from that,
 * while the embedding check stops at the first bad value.
 */
#include "Sonqua/Diarizer/Chunked/AudioValidation.h"

#include <cmath>

namespace sonqua {

AudioValidationResult AudioValidation::validateAudio(std::span<const float> samples) {
    AudioValidationResult result;
    result.durationSeconds = static_cast<float>(samples.size()) / sampleRate;
    if (result.durationSeconds < minimumSeconds) {
        result.issues.emplace_back("Audio too short (minimum 1 second)");
    }
    if (samples.empty()) {
        result.issues.emplace_back("No audio data");
    }
    float sumOfSquares = 0;
    for (const float sample : samples) {
        sumOfSquares += sample * sample;
    }
    // Empty input is given a level of 0 to avoid dividing by zero, so it collects three issues.
    const float rms = samples.empty() ? 0.0f : std::sqrt(sumOfSquares / static_cast<float>(samples.size()));
    if (rms < silenceThreshold) {
        result.issues.emplace_back("Audio too quiet or silent");
    }
    result.isValid = result.issues.empty();
    return result;
}

bool AudioValidation::validateEmbedding(std::span<const float> embedding) {
    if (embedding.empty()) {
        return false;
    }
    float sumOfSquares = 0;
    for (const float value : embedding) {
        if (!std::isfinite(value)) {
            return false;
        }
        sumOfSquares += value * value;
    }
    return std::sqrt(sumOfSquares) > embeddingMagnitudeThreshold;
}

} // namespace sonqua
