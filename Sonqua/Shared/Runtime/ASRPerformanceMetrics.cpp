#include "Sonqua/Shared/Runtime/ASRPerformanceMetrics.h"

#include "Sonqua/Shared/ShortestFloat.h"

#include <cstdlib>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace sonqua {

namespace {

// A number under `key`; a missing key or another type (nlohmann would take a boolean) throws.
template <class Number> void readNumber(const nlohmann::json& json, const char* key, Number& value) {
    const nlohmann::json& field = json.at(key);
    if (!field.is_number())
        throw nlohmann::json::type_error::create(302, fmt::format("\"{}\" is not a number", key), &field);
    field.get_to(value);
}

} // namespace

std::string ASRPerformanceMetrics::summary() const {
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
    if (metrics.gpuUtilization)
        json["gpuUtilization"] = shortestDouble(*metrics.gpuUtilization);
}

void from_json(const nlohmann::json& json, ASRPerformanceMetrics& metrics) {
    ASRPerformanceMetrics decoded;
    readNumber(json, "preprocessorTime", decoded.preprocessorTime);
    readNumber(json, "encoderTime", decoded.encoderTime);
    readNumber(json, "decoderTime", decoded.decoderTime);
    readNumber(json, "totalProcessingTime", decoded.totalProcessingTime);
    readNumber(json, "rtfx", decoded.rtfx);
    readNumber(json, "peakMemoryMB", decoded.peakMemoryMB);
    if (json.contains("gpuUtilization") && !json.at("gpuUtilization").is_null())
        readNumber(json, "gpuUtilization", decoded.gpuUtilization.emplace());
    metrics = decoded;
}

} // namespace sonqua
