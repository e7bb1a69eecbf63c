/*
 * Checks how an environment variable replaces the compute units of a model configuration. apply()
 * reads the variable it is given by name, ignores case, and returns either a new configuration or
 * the base, logging what it did. Each value is set in a ScopedEnvironment, so it does not outlast
 * its case.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronComputeUnitOverride.h"
#include "tests/Sonqua/ASR/RecognizerLog.h"
#include "tests/Support/ScopedEnvironment.h"

namespace {

using platform::ComputeUnits;
using sonqua::NemotronComputeUnitOverride;

// The line is the log message expected for the value, which shows it in upper case.
struct OverrideCase {
    std::string value;
    ComputeUnits units;
    std::string line;
};

TEST(NemotronComputeUnitOverride, PinsOnlyTheUnitsNamed) {
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    const sonqua::AppLogger logger("NemotronMultilingualStreaming");
    // The base gets settings that a default configuration does not have, so that it shows whether
    // they are carried over.
    platform::ModelConfiguration base;
    base.computeUnits = ComputeUnits::all;
    base.allowLowPrecisionAccumulationOnGPU = true;
    base.functionName = "main";
    // The numbers in the messages are Core ML's raw values, which do not follow the order of the
    // names: all is 2 and the neural engine choice is 3.
    const std::vector<OverrideCase> cases{
        {"cpu_and_ne", ComputeUnits::cpuAndNeuralEngine,
         "SONQUA_ENCODER_CU=CPU_AND_NE \u2192 MLComputeUnits.3"},
        {"Cpu", ComputeUnits::cpuOnly, "SONQUA_ENCODER_CU=CPU \u2192 MLComputeUnits.0"},
        {"CPU_ONLY", ComputeUnits::cpuOnly, "SONQUA_ENCODER_CU=CPU_ONLY \u2192 MLComputeUnits.0"},
        {"cpu_and_gpu", ComputeUnits::cpuAndGPU, "SONQUA_ENCODER_CU=CPU_AND_GPU \u2192 MLComputeUnits.1"},
        {"all", ComputeUnits::all, "SONQUA_ENCODER_CU=ALL \u2192 MLComputeUnits.2"},
    };
    for (const auto& entry : cases) {
        tamsel::testing::ScopedEnvironment environment;
        environment.set("SONQUA_ENCODER_CU", entry.value);
        platform::ModelConfiguration expected;
        expected.computeUnits = entry.units;
        // Nothing else of the base is carried over.
        EXPECT_EQ(NemotronComputeUnitOverride::apply("SONQUA_ENCODER_CU", base, logger), expected)
            << entry.value;
        EXPECT_EQ(log.messages().back(), entry.line);
    }
}

TEST(NemotronComputeUnitOverride, IgnoresAnUnsetOrUnknownValue) {
    tamsel::testing::RecognizerLog log("NemotronMultilingualStreaming");
    const sonqua::AppLogger logger("NemotronMultilingualStreaming");
    platform::ModelConfiguration base;
    base.allowLowPrecisionAccumulationOnGPU = true;
    {
        tamsel::testing::ScopedEnvironment environment;
        environment.unset("SONQUA_DECODER_CU");
        EXPECT_EQ(NemotronComputeUnitOverride::apply("SONQUA_DECODER_CU", base, logger), base);
        EXPECT_TRUE(log.messages().empty());
    }
    tamsel::testing::ScopedEnvironment environment;
    // The value is not trimmed, so the leading space makes it unknown. The message repeats it in
    // upper case, space included, hence the two spaces after the colon.
    environment.set("SONQUA_ENCODER_CU", " cpu");
    EXPECT_EQ(NemotronComputeUnitOverride::apply("SONQUA_ENCODER_CU", base, logger), base);
    // Comparing the whole list also shows that the unset variable added no line.
    EXPECT_EQ(log.messages(),
              std::vector<std::string>{"Unknown value for SONQUA_ENCODER_CU:  CPU; ignoring"});
}

} // namespace
