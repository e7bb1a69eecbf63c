/*
 * Checks the text summary of a metrics record and its conversion to and from JSON. The tests start
 * from one record without a GPU value, then alter either the record or its encoded form. Writing
 * leaves the optional value out when it is empty, while reading insists on the other six.
 */
#include "Sonqua/Shared/Runtime/ASRPerformanceMetrics.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;
using sonqua::ASRPerformanceMetrics;

ASRPerformanceMetrics sample() {
    return ASRPerformanceMetrics{0.0125, 0.5, 0.25, 1.0, 42.25f, 512.5f, std::nullopt};
}

TEST(ASRPerformanceMetricsTest, Summary) {
    ASRPerformanceMetrics metrics = sample();
    // The digits depend on rounding: 0.0125 is stored slightly above the half and prints as 0.013,
    // while 42.25 is exact, so its tie goes to the even digit and gives 42.2.
    EXPECT_EQ(metrics.summary(), "Performance Metrics:\n"
                                 "- Preprocessor: 0.013s\n"
                                 "- Encoder: 0.500s\n"
                                 "- Decoder: 0.250s\n"
                                 "- Total: 1.000s\n"
                                 "- RTFx: 42.2x real-time\n"
                                 "- Peak Memory: 512.5 MB\n"
                                 "- GPU Utilization: N/A");
    metrics.gpuUtilization = 12.34f;
    EXPECT_TRUE(metrics.summary().ends_with("\n- GPU Utilization: 12.3%"));
}

TEST(ASRPerformanceMetricsTest, JSONWritesGpuUtilizationOnlyWhenPresent) {
    ASRPerformanceMetrics metrics = sample();
    const json encoded = metrics;
    EXPECT_EQ(encoded, json::parse(R"({"preprocessorTime": 0.0125, "encoderTime": 0.5, "decoderTime": 0.25,
        "totalProcessingTime": 1.0, "rtfx": 42.25, "peakMemoryMB": 512.5})"));
    EXPECT_EQ(encoded.get<ASRPerformanceMetrics>(), metrics);

    metrics.gpuUtilization = 12.34f;
    const json withGpu = metrics;
    // Widened to double, the float 12.34 would dump as 12.34000015258789; the JSON must carry the
    // short form.
    EXPECT_EQ(withGpu.at("gpuUtilization").dump(), "12.34");
    EXPECT_EQ(withGpu.get<ASRPerformanceMetrics>(), metrics);
}

TEST(ASRPerformanceMetricsTest, ReadingRequiresEveryFieldButGpuUtilization) {
    const json complete = sample();
    for (const char* key :
         {"preprocessorTime", "encoderTime", "decoderTime", "totalProcessingTime", "rtfx", "peakMemoryMB"}) {
        json missing = complete;
        missing.erase(key);
        EXPECT_THROW(missing.get<ASRPerformanceMetrics>(), json::exception) << key;
        json mistyped = complete;
        // nlohmann's own conversion to float takes true as 1, so a boolean has to be refused
        // explicitly.
        mistyped[key] = true;
        EXPECT_THROW(mistyped.get<ASRPerformanceMetrics>(), json::exception) << key;
    }
    // Null counts as absent, but text is refused even when it spells a number.
    json nullGpu = complete;
    nullGpu["gpuUtilization"] = nullptr;
    EXPECT_EQ(nullGpu.get<ASRPerformanceMetrics>().gpuUtilization, std::nullopt);
    json textGpu = complete;
    textGpu["gpuUtilization"] = "12";
    EXPECT_THROW(textGpu.get<ASRPerformanceMetrics>(), json::exception);
    EXPECT_THROW(json::array().get<ASRPerformanceMetrics>(), json::exception);
}

} // namespace
