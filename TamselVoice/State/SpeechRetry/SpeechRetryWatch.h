#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "Core/Speech/SpeechEngine.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/PathMonitor.h"

namespace platform {
class Executor;
class MainQueue;
class Task;
} // namespace platform

namespace tamsel::app {

// Tries again to get the speech engine ready after its preparation failed, and to fetch its keyword model
// after that failed: while either failure stands, every usable network path update after the first (the
// path as it stood when watching began), every wake from sleep, and a timer backing off from 30 seconds to
// 10 minutes (for a hub that refused, which no network change would end) each start one attempt of what
// failed, which joins any preparation already running. Once neither failure stands (the recognizer ready,
// the keyword model loaded or no longer needed) the watchers and the timer go; the next failure installs
// fresh ones. Main thread only.
class SpeechRetryWatch {
public:
    struct Environment {
        SpeechEngine* engine = nullptr;
        std::shared_ptr<platform::PathMonitor> paths;
        // Where the wake is posted.
        platform::NotificationCenter* workspace = nullptr;
        // The main thread, where readiness values are taken.
        platform::MainQueue* queue = nullptr;
        // Where attempts wait for the engine, off the main thread.
        platform::Executor* attempts = nullptr;
        // What the backoff waits on; the system's when null.
        platform::Clock* clock = nullptr;

        // The shared engine, the installed path monitor and the desktop's wake.
        static Environment installed();
    };

    explicit SpeechRetryWatch(Environment environment);
    // Ends the watch and removes the watchers.
    ~SpeechRetryWatch();
    SpeechRetryWatch(const SpeechRetryWatch&) = delete;
    SpeechRetryWatch& operator=(const SpeechRetryWatch&) = delete;

    // Starts following the engine's readiness; later calls do nothing. Never blocks.
    void start();
    // Whether the watchers are installed.
    bool isArmed() const { return armed_; }

    static constexpr std::chrono::seconds firstBackoff{30};
    static constexpr std::chrono::seconds longestBackoff{600};

private:
    // What the attempts try again; read on the threads they start from.
    struct Failures {
        std::atomic<bool> speech = false;
        std::atomic<bool> keywordModel = false;
    };

    static std::function<void()> attemptStarter(SpeechEngine* engine, platform::Executor* attempts,
                                                std::shared_ptr<const Failures> failures);
    void take(const SpeechEngine::Readiness& readiness);
    void take(const KeywordModelDownload& download);
    void armWhileFailed();
    void arm();
    void disarm();

    Environment environment_;
    std::shared_ptr<platform::Task> watchTask_;
    std::shared_ptr<platform::Task> keywordWatchTask_;
    std::shared_ptr<Failures> failures_ = std::make_shared<Failures>();
    bool armed_ = false;
    std::unique_ptr<platform::PathMonitor::Watch> monitor_;
    platform::NotificationCenter::Observation observer_;
    std::jthread backoff_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
