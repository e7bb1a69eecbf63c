#pragma once

#include <chrono>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "tests/Support/PipedProcess.h"

namespace tamsel::testing {

// The dictation-harness program, its arguments given, read one printed state at a time.
class HarnessProcess : public PipedProcess {
public:
    explicit HarnessProcess(const std::vector<std::string>& arguments);

    // The next printed state that is not a listening level; null when none comes, each line waited for
    // up to `patience`.
    nlohmann::json nextOutcome(std::chrono::milliseconds patience = std::chrono::seconds(60));
};

// A 440 Hz tone of `seconds` at 16 kHz, loud enough to be taken for speech, as the harness's microphone.
void writeTone(const std::filesystem::path& file, double seconds);

} // namespace tamsel::testing
