#pragma once

#include <chrono>
#include <filesystem>
#include <future>
#include <stop_token>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "Platform/Testing/LogCapture.h"
#include "Platform/Testing/ManualClock.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Download/DownloadContext.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// The repositories the hub tests publish: a small model of their own, and the voice-activity
// model with its bundle.
inline constexpr const char* testRepo = "Ravensk/test-coreml";
inline constexpr const char* vadRepo = "Ravensk/silero-vad-coreml";
inline const std::string vadBundle = "silero-vad-unified-256ms-v6.2.1.mlmodelc";

// A hub on 127.0.0.1 that the whole download stack talks to (REGISTRY_URL points at it; no token,
// no proxy) for the catalogue's own repositories (the Linux model set is not selected), a models folder, captured log lines and a manual clock for back-off and stall waits.
class HubTest : public ::testing::Test {
protected:
    HubTest();
    ~HubTest() override;

    sonqua::DownloadContext context() { return {stop_.get_token(), &clock_}; }
    // The default limits without the stall watchdog, whose timer would also wait on the clock.
    static sonqua::DownloadConfig unwatchedConfig() { return sonqua::DownloadConfig(1800, 0, 120, 4); }
    // Runs `work` on a thread of its own, so that the test can drive the clock meanwhile.
    template <class Work> auto start(Work work) { return std::async(std::launch::async, std::move(work)); }
    // Waits until `count` sleepers park on the clock, then lets `duration` pass.
    void advanceWhenParked(std::chrono::nanoseconds duration, std::size_t count = 1);

    // Messages of one log category, in order.
    std::vector<std::string> logLines(const std::string& category) const;
    std::vector<std::string> warnings(const std::string& category) const;
    std::filesystem::path modelsRoot() const { return models_.path(); }

    LoopbackHubServer hub_;
    ScopedEnvironment environment_;
    platform::ManualClock clock_;
    std::stop_source stop_;

private:
    TemporaryDirectory models_;
    platform::LogCapture capture_;
    bool savedMirrors_ = sonqua::AppLogger::mirrorsToConsole();
};

} // namespace tamsel::testing
