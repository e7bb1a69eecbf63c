/*
 * Formats the figures of one recognition run as text and converts them to and from JSON. The
 * optional GPU figure is treated specially throughout: the summary prints a placeholder for it,
 * writing leaves out its key, and reading accepts its absence.
 */
#include "Sonqua/Shared/Runtime/ASRPerformanceMetrics.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "Sonqua/Shared/JSONFields.h"
#include "Sonqua/Shared/ShortestFloat.h"

namespace sonqua {

std::string ASRPerformanceMetrics::summary() const {
    // Made into text first because the value may be a number or "N/A"; 42.25 and the like are
    // shown with one decimal and a percent sign.
    const std::string gpu = gpuUtilization ? fmt::format("{:.1f}%", *gpuUtilization) : "N/A";
    return fmt::format("Performance Metrics:\n"
                       "- Preprocessor: {:.3f}s\n"
                       "- Encoder: {:.3f}s\n"
                       "- Decoder: {:.3f}s\n"
                       "- Total: {:.3f}s\n"
                       "- RTFx: {:.1f}x real-time\n"
                       "- Peak Memory: {:.1f} MB\n"
                       "- GPU Utilization: {}",
                       preprocessorTime, encoderTime, decoderTime, totalProcessingTime, rtfx, peakMemoryMB,
                       gpu);
}

void to_json(nlohmann::json& json, const ASRPerformanceMetrics& metrics) {
    json = nlohmann::json{
        {"preprocessorTime", metrics.preprocessorTime},
        {"encoderTime", metrics.encoderTime},
        {"decoderTime", metrics.decoderTime},
        {"totalProcessingTime", metrics.totalProcessingTime},
        {"rtfx", shortestDouble(metrics.rtfx)},
        {"peakMemoryMB", shortestDouble(metrics.peakMemoryMB)},
    };
    // Without a measurement the key is left out rather than written as null.
    if (metrics.gpuUtilization) {
        json["gpuUtilization"] = shortestDouble(*metrics.gpuUtilization);
    }
}

void from_json(const nlohmann::json& json, ASRPerformanceMetrics& metrics) {
    // Decoded into a separate object and assigned at the end, so a missing or mistyped field
    // leaves the caller's metrics as they were.
    ASRPerformanceMetrics decoded;
    decoded.preprocessorTime = JSONFields::required<double>(json, "preprocessorTime");
    decoded.encoderTime = JSONFields::required<double>(json, "encoderTime");
    decoded.decoderTime = JSONFields::required<double>(json, "decoderTime");
    decoded.totalProcessingTime = JSONFields::required<double>(json, "totalProcessingTime");
    // JSON numbers are read as double and narrowed here, as the member is a float.
    decoded.rtfx = static_cast<float>(JSONFields::required<double>(json, "rtfx"));
    decoded.peakMemoryMB = static_cast<float>(JSONFields::required<double>(json, "peakMemoryMB"));
    if (const auto gpu = JSONFields::optional<double>(json, "gpuUtilization")) {
        decoded.gpuUtilization = static_cast<float>(*gpu);
    }
    metrics = decoded;
}

} // namespace sonqua
