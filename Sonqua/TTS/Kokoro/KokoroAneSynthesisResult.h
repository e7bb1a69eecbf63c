#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "Sonqua/TTS/Kokoro/KokoroAneStageTimings.h"

namespace sonqua {

// One synthesis: the audio, what the chain saw and predicted, and what it cost.
struct KokoroAneSynthesisResult {
    std::vector<float> samples;
    int sampleRate = 24000;
    // T, the number of input ids, boundary ids included.
    int encoderTokens = 0;
    // T_a, the sum of the predicted durations.
    int acousticFrames = 0;
    KokoroAneStageTimings timings;
    std::vector<std::int32_t> inputIds;
    // Frames per input id, after rounding and clamping.
    std::vector<std::int32_t> predictedDurations;
    // Filled in by the manager; the chain leaves them absent and empty.
    std::optional<std::string> normalizedText;
    std::string phonemes;

    double durationSeconds() const {
        return static_cast<double>(samples.size()) / static_cast<double>(sampleRate);
    }

    friend bool operator==(const KokoroAneSynthesisResult&, const KokoroAneSynthesisResult&) = default;
};

} // namespace sonqua
