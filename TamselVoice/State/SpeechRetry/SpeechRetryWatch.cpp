#include "TamselVoice/State/SpeechRetry/SpeechRetryWatch.h"

#include <algorithm>
#include <atomic>
#include <string>
#include <utility>

#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"

namespace tamsel::app {
namespace {

// One attempt: its outcome reaches everyone as the engine's readiness, so nothing is kept here.
std::function<void()> attemptStarter(SpeechEngine* engine, platform::Executor* attempts) {
    return [engine, attempts] {
        attempts->execute([engine] {
            try {
                engine->ensureReady();
            } catch (...) {
                // Published as failed readiness.
            }
        });
    };
}

// An attempt waits for a whole preparation, downloads included: each gets a thread of its own, so that
// none holds up the worker pool the app's short jobs run on.
class AttemptThreads final : public platform::Executor {
public:
    void execute(Job job) override { threads_.run(std::move(job)); }

private:
    platform::HelperThreads threads_;
};

} // namespace

SpeechRetryWatch::Environment SpeechRetryWatch::Environment::installed() {
    Environment environment;
    environment.engine = &SpeechEngine::shared();
    environment.paths = platform::PathMonitor::installed();
    environment.workspace = &platform::NotificationCenter::workspace();
    environment.queue = &platform::MainQueue::shared();
    // Never destroyed: a preparation still running at exit is not waited for.
    static AttemptThreads* const attempts = new AttemptThreads();
    environment.attempts = attempts;
    return environment;
}

SpeechRetryWatch::SpeechRetryWatch(Environment environment) : environment_(std::move(environment)) {}

SpeechRetryWatch::~SpeechRetryWatch() {
    lifetime_.reset();
    watchTask_.reset();
    disarm();
}

void SpeechRetryWatch::start() {
    if (watchTask_) {
        return;
    }
    auto readiness =
        std::make_shared<platform::AsyncStream<SpeechEngine::Readiness>>(environment_.engine->readiness());
    std::weak_ptr<int> alive = lifetime_;
    platform::MainQueue* queue = environment_.queue;
    watchTask_ = platform::Task::start([this, readiness, alive, queue](std::stop_token stop) {
        while (std::optional<SpeechEngine::Readiness> value = readiness->next(stop)) {
            queue->async([this, alive, value = std::move(*value)] {
                if (!alive.expired()) {
                    take(value);
                }
            });
        }
    });
}

void SpeechRetryWatch::take(const SpeechEngine::Readiness& readiness) {
    if (readiness.get<SpeechEngine::Readiness::Failed>()) {
        if (!armed_) {
            arm();
        }
    } else if (readiness.get<SpeechEngine::Readiness::Ready>()) {
        disarm();
    }
}

void SpeechRetryWatch::arm() {
    armed_ = true;
    const std::function<void()> attempt = attemptStarter(environment_.engine, environment_.attempts);
    // The path updates may come on another thread.
    auto first = std::make_shared<std::atomic<bool>>(true);
    monitor_ = environment_.paths->start([first, attempt](platform::PathStatus status) {
        if (first->exchange(false)) {
            return;
        }
        if (status == platform::PathStatus::satisfied) {
            attempt();
        }
    });
    observer_ =
        environment_.workspace->addObserver(std::string(platform::workspaceDidWakeNotification), attempt);
    platform::Clock* clock = environment_.clock;
    std::shared_ptr<platform::Clock> system;
    if (clock == nullptr) {
        system = platform::SystemClock::shared();
        clock = system.get();
    }
    backoff_ = std::jthread([clock, system, attempt](std::stop_token stop) {
        std::chrono::seconds delay = firstBackoff;
        while (clock->sleepFor(delay, stop)) {
            attempt();
            delay = std::min(delay * 2, longestBackoff);
        }
    });
}

void SpeechRetryWatch::disarm() {
    armed_ = false;
    monitor_.reset();
    observer_.reset();
    if (backoff_.joinable()) {
        backoff_.request_stop();
        backoff_.join();
    }
}

} // namespace tamsel::app
