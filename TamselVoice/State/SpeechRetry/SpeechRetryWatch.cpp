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

// Hands each value of `stream` to `take` on the main thread while the watch is alive.
template <class Value, class Take>
std::shared_ptr<platform::Task> follow(platform::AsyncStream<Value> stream, platform::MainQueue* queue,
                                       std::weak_ptr<int> alive, Take take) {
    auto values = std::make_shared<platform::AsyncStream<Value>>(std::move(stream));
    return platform::Task::start([values, queue, alive, take](std::stop_token stop) {
        while (std::optional<Value> value = values->next(stop)) {
            queue->async([alive, take, value = std::move(*value)] {
                if (!alive.expired()) {
                    take(value);
                }
            });
        }
    });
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

// One attempt of what has failed when it runs: its outcome reaches everyone as the engine's readiness and
// keyword model stream, so nothing is kept here.
std::function<void()> SpeechRetryWatch::attemptStarter(SpeechEngine* engine, platform::Executor* attempts,
                                                       std::shared_ptr<const Failures> failures) {
    return [engine, attempts, failures] {
        attempts->execute([engine, failures] {
            if (failures->keywordModel) {
                engine->retryKeywordModel();
            }
            if (failures->speech) {
                try {
                    engine->ensureReady();
                } catch (...) {
                    // Published as failed readiness.
                }
            }
        });
    };
}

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
    keywordWatchTask_.reset();
    disarm();
}

void SpeechRetryWatch::start() {
    if (watchTask_) {
        return;
    }
    watchTask_ = follow(environment_.engine->readiness(), environment_.queue, lifetime_,
                        [this](const SpeechEngine::Readiness& readiness) { take(readiness); });
    keywordWatchTask_ = follow(environment_.engine->keywordModelDownload(), environment_.queue, lifetime_,
                               [this](const KeywordModelDownload& download) { take(download); });
}

// A preparation under way keeps the failure standing: a change meanwhile joins it.
void SpeechRetryWatch::take(const SpeechEngine::Readiness& readiness) {
    if (readiness.get<SpeechEngine::Readiness::Failed>()) {
        failures_->speech = true;
    } else if (readiness.get<SpeechEngine::Readiness::Ready>()) {
        failures_->speech = false;
    }
    armWhileFailed();
}

// So does a retried download that moves; nothing to show means loaded or not needed.
void SpeechRetryWatch::take(const KeywordModelDownload& download) {
    if (download.unavailable) {
        failures_->keywordModel = true;
    } else if (!download.downloading) {
        failures_->keywordModel = false;
    }
    armWhileFailed();
}

void SpeechRetryWatch::armWhileFailed() {
    const bool failed = failures_->speech || failures_->keywordModel;
    if (failed && !armed_) {
        arm();
    } else if (!failed && armed_) {
        disarm();
    }
}

void SpeechRetryWatch::arm() {
    armed_ = true;
    const std::function<void()> attempt =
        attemptStarter(environment_.engine, environment_.attempts, failures_);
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
