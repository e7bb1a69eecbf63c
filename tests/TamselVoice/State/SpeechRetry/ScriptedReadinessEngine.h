#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <optional>
#include <thread>
#include <utility>

#include "Core/Speech/SpeechEngine.h"
#include "Platform/Concurrency/MainQueue.h"

namespace tamsel::app::testing {

// A speech engine whose readiness and keyword model the test publishes and which counts the preparations
// and keyword model retries asked of it.
class ScriptedReadinessEngine final : public SpeechEngine {
public:
    ScriptedReadinessEngine()
        : SpeechEngine(SpeechInference([](const std::vector<float>&) { return Transcription(); })) {}

    platform::AsyncStream<SpeechReadiness> readiness() override {
        ++streams;
        auto [stream, continuation] = platform::AsyncStream<SpeechReadiness>::makeStream();
        continuation_.emplace(std::move(continuation));
        return std::move(stream);
    }

    platform::AsyncStream<ModelDownloadNotice> keywordModelDownload() override {
        auto [stream, continuation] = platform::AsyncStream<ModelDownloadNotice>::makeStream();
        keywordContinuation_.emplace(std::move(continuation));
        return std::move(stream);
    }

    void ensureReady() override { ++preparations; }
    void retryKeywordModel() override { ++keywordRetries; }

    // Publish to the last stream handed out.
    void publish(SpeechReadiness readiness) { continuation_->yield(std::move(readiness)); }
    void publish(ModelDownloadNotice download) { keywordContinuation_->yield(std::move(download)); }

    std::atomic<int> streams = 0;
    std::atomic<int> preparations = 0;
    std::atomic<int> keywordRetries = 0;

private:
    std::optional<platform::AsyncStream<SpeechReadiness>::Continuation> continuation_;
    std::optional<platform::AsyncStream<ModelDownloadNotice>::Continuation> keywordContinuation_;
};

// Runs `queue` until a job has run, for a value the watch's thread hands to the main thread; false when
// none came within five seconds.
inline bool runOneHandOver(platform::MainQueue& queue) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (queue.runUntilIdle() == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace tamsel::app::testing
