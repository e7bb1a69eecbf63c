#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Sonqua/Shared/Runtime/ASRPerformanceMetrics.h"

namespace sonqua {

// One emitted piece with its place in the audio.
struct TokenTiming {
    // The piece's text; the recognizer writes word-boundary marks as spaces.
    std::string token;
    std::int64_t tokenId = 0;
    // Seconds from the start of the transcribed audio.
    double startTime = 0;
    double endTime = 0;
    // The piece's probability.
    float confidence = 0;

    friend bool operator==(const TokenTiming&, const TokenTiming&) = default;
};

// The outcome of one transcription.
struct ASRResult {
    std::string text;
    // Between 0.1 and 1 as the recognizer computes it.
    float confidence = 0;
    // Seconds of transcribed audio.
    double duration = 0;
    // Wall-clock seconds the transcription took.
    double processingTime = 0;
    // One entry per emitted piece, in emission order.
    std::optional<std::vector<TokenTiming>> tokenTimings;
    std::optional<ASRPerformanceMetrics> performanceMetrics;
    // Custom-vocabulary terms a rescoring stage detected, and those it wrote into the text.
    std::optional<std::vector<std::string>> ctcDetectedTerms;
    std::optional<std::vector<std::string>> ctcAppliedTerms;

    // duration / processingTime in single precision, unguarded: a processing time of 0 gives
    // infinity (or not a number when the duration is 0 too).
    float rtfx() const { return static_cast<float>(duration) / static_cast<float>(processingTime); }

    // A copy with this text and these term lists; timings are kept, not re-derived.
    ASRResult withRescoring(std::string newText, std::optional<std::vector<std::string>> detected,
                            std::optional<std::vector<std::string>> applied) const;

    friend bool operator==(const ASRResult&, const ASRResult&) = default;
};

// Keyed records with the field names as keys, in field order. The optional fields of a
// result are written only when present and read as absent when missing or null; unknown keys
// are ignored. Reading throws nlohmann::json::exception for a missing or mistyped field.
void to_json(nlohmann::ordered_json& json, const TokenTiming& timing);
void from_json(const nlohmann::ordered_json& json, TokenTiming& timing);
void to_json(nlohmann::ordered_json& json, const ASRResult& result);
void from_json(const nlohmann::ordered_json& json, ASRResult& result);

} // namespace sonqua
