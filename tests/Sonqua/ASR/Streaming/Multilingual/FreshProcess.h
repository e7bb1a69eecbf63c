#pragma once

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "Platform/Foundation/Environment.h"
#include "tests/Support/ChildProcess.h"

namespace tamsel::testing {

// The recognizer reads some switches once per process. A test that needs them set runs its body in a
// fresh copy of this test program with the variables given: in the parent this returns the child's
// result (the test passes when the child's does), in the child nothing, and the body runs.
inline std::optional<ProcessResult>
runInFreshProcess(std::map<std::string, std::optional<std::string>> environment) {
    static const char* const childMark = "TAMSEL_MULTILINGUAL_FRESH_PROCESS";
    if (platform::Environment::get(childMark)) {
        return std::nullopt;
    }
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    environment[childMark] = "1";
    for (const char* name :
         {"SONQUA_VAD_RMS_THRESHOLD", "SONQUA_VAD_HANGOVER_CHUNKS", "SONQUA_BIAS_LOG",
          "SONQUA_DISABLE_BLANK_RESCUE", "SONQUA_RESCUE_RMS_THRESHOLD", "SONQUA_ENABLE_SMART_SPECULATIVE",
          "SONQUA_DISABLE_TRIPLE_STAGE", "SONQUA_DISABLE_TOKEN_PREALLOC"}) {
        environment.try_emplace(name, std::nullopt);
    }
    auto result = runProcess("/proc/self/exe",
                             {std::string("--gtest_filter=") + test->test_suite_name() + "." + test->name()},
                             environment);
    EXPECT_EQ(result.status, 0) << result.output << result.error;
    EXPECT_NE(result.output.find("[  PASSED  ] 1 test"), std::string::npos) << result.output;
    return result;
}

} // namespace tamsel::testing
