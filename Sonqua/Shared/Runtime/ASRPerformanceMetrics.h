#pragma once

#include <optional>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sonqua {

// Timing and resources of one recognition run.
struct ASRPerformanceMetrics {
    double preprocessorTime = 0;    // seconds
    double encoderTime = 0;         // seconds
    double decoderTime = 0;         // seconds
    double totalProcessingTime = 0; // seconds, wall time of the whole run
    float rtfx = 0;                 // processing speed as a multiple of real time
    float peakMemoryMB = 0;
    std::optional<float> gpuUtilization; // percent; absent when not measured

    // Seven lines, the first a title, without a final line break.
    std::string summary() const;

    friend bool operator==(const ASRPerformanceMetrics&, const ASRPerformanceMetrics&) = default;
};

// Every field under its own name; "gpuUtilization" only when present, and read as absent when it is
// missing or null. Reading throws nlohmann::json::exception for a missing or mistyped field.
void to_json(nlohmann::json& json, const ASRPerformanceMetrics& metrics);
void from_json(const nlohmann::json& json, ASRPerformanceMetrics& metrics);

} // namespace sonqua
