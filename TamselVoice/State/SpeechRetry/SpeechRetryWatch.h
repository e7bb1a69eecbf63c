#pragma once

#include <memory>

#include "Core/Speech/SpeechEngine.h"
#include "Platform/Foundation/NotificationCenter.h"
#include "Platform/Net/PathMonitor.h"

namespace platform {
class Executor;
class MainQueue;
class Task;
} // namespace platform

namespace tamsel::app {

// Tries again to get the speech engine ready after its preparation failed: while the engine's readiness
// is failed, every usable network path update after the first (the path as it stood when watching
// began) and every wake from sleep starts one attempt, which joins any preparation already running.
// Ready removes both watchers; the next failure installs fresh ones. Main thread only.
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
    // Whether the two watchers are installed.
    bool isArmed() const { return armed_; }

private:
    void take(const SpeechEngine::Readiness& readiness);
    void arm();
    void disarm();

    Environment environment_;
    std::shared_ptr<platform::Task> watchTask_;
    bool armed_ = false;
    std::unique_ptr<platform::PathMonitor::Watch> monitor_;
    platform::NotificationCenter::Observation observer_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
