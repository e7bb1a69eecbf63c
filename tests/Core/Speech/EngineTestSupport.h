#pragma once

// A model hub on 127.0.0.1 with the scripted recognizer published at its pinned revision, a private
// home for the models folder, and the engine's log lines, for the speech engine's tests.

#include <chrono>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/ScriptedTdtSignal.h"
#include "tests/Support/WaitUntil.h"

namespace tamsel::testing {

inline constexpr const char* speechRepo = "Ravensk/parakeet-ultra-coreml";
inline constexpr const char* vocabularyRepo = "Ravensk/parakeet-ctc-110m-coreml";

class EngineHubTest : public ::testing::Test {
protected:
    EngineHubTest();
    ~EngineHubTest() override;

    // The scripted recognizer's four bundles and its vocabulary on the hub, at the speech pin.
    void publishSpeechModels();
    // The models folder the engine prepares into.
    std::filesystem::path modelsRoot() const;
    // Requests for the listing of a repository at a revision.
    std::size_t listings(std::string_view repo, std::string_view revision) const;
    // Messages of the engine's log category, in order.
    std::vector<std::string> speechLog() const;

    // Recognized as "hello world": "▁hel" and "lo" in the first 80 ms frame, "▁world" in the sixth.
    static std::vector<float> helloWorld(std::size_t sampleCount = 16000);

    IsolatedHome home_;
    LoopbackHubServer hub_;
    ScriptedTdtModels recognizer_;

private:
    platform::LogCapture capture_;
};

// Waits in real time until `condition` holds; false after 10 s.
template <class Condition> bool eventually(Condition condition) {
    return waitUntil(condition, std::chrono::seconds(10), std::chrono::milliseconds(1));
}

} // namespace tamsel::testing
