#include "TamselVoice/State/SpeechRetry/SpeechRetryWatch.h"

#include <algorithm>
#include <optional>
#include <string>
#include <utility>

#include "Core/Speech/VoiceActivityModel.h"
#include "Core/Transcription/Diarizer/Diarizer.h"
#include "Platform/Concurrency/Executor.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Concurrency/Task.h"

namespace tamsel::app {
namespace {

// One attempt: its outcome reaches everyone as the subject's standing, so nothing is kept here.
std::function<void()> attemptStarter(std::function<void()> attempt, platform::Executor* attempts) {
    return [attempt = std::move(attempt), attempts] { attempts->execute(attempt); };
}

// An attempt waits for a whole preparation, downloads included: each gets a thread of its own, so that
// none holds up the worker pool the app's short jobs run on.
class AttemptThreads final : public platform::Executor {
public:
    void execute(Job job) override { threads_.run(std::move(job)); }

private:
    platform::HelperThreads threads_;
};

std::optional<std::chrono::seconds> asksAgainIn(const SpeechReadiness& readiness) {
    const auto* failed = readiness.get<SpeechReadiness::Failed>();
    return failed ? failed->asksAgainIn : std::nullopt;
}

std::optional<std::chrono::seconds> asksAgainIn(const ModelDownloadNotice& notice) {
    return notice.unavailable ? notice.asksAgainIn : std::nullopt;
}

// The reports of a stream of `Value`s, each standing told as `standingOf` tells it.
template <class Value>
SpeechRetryWatch::Subject::Standings
standings(platform::AsyncStream<Value> values,
          SpeechRetryWatch::Subject::Standing (*standingOf)(const Value&)) {
    auto stream = std::make_shared<platform::AsyncStream<Value>>(std::move(values));
    return [stream, standingOf](std::stop_token stop) -> std::optional<SpeechRetryWatch::Subject::Report> {
        std::optional<Value> value = stream->next(std::move(stop));
        if (!value) {
            return std::nullopt;
        }
        return SpeechRetryWatch::Subject::Report{standingOf(*value), asksAgainIn(*value)};
    };
}

} // namespace

SpeechRetryWatch::Subject SpeechRetryWatch::Subject::speechEngine(SpeechEngine& engine) {
    return Subject{
        .follow = [&engine] { return standings<SpeechReadiness>(engine.readiness(), &standingOf); },
        .attempt =
            [&engine] {
                try {
                    engine.ensureReady();
                } catch (...) {
                    // Published as failed readiness.
                }
            },
    };
}

SpeechRetryWatch::Subject SpeechRetryWatch::Subject::keywordModel(SpeechEngine& engine) {
    return Subject{
        .follow =
            [&engine] { return standings<ModelDownloadNotice>(engine.keywordModelDownload(), &standingOf); },
        .attempt = [&engine] { engine.retryKeywordModel(); },
    };
}

SpeechRetryWatch::Subject SpeechRetryWatch::Subject::speakerLabels(Diarizer& diarizer,
                                                                   std::function<void()> attempt) {
    return Subject{
        .follow = [&diarizer] { return standings<ModelDownloadNotice>(diarizer.labelling(), &standingOf); },
        .attempt = std::move(attempt),
    };
}

SpeechRetryWatch::Subject SpeechRetryWatch::Subject::voiceActivityModel(VoiceActivityModel& model) {
    return Subject{
        .follow = [&model] { return standings<ModelDownloadNotice>(model.standing(), &standingOf); },
        .attempt =
            [&model] {
                try {
                    model.prepare();
                } catch (...) {
                    // Published as its standing.
                }
            },
    };
}

SpeechRetryWatch::Subject::Standing SpeechRetryWatch::Subject::standingOf(const SpeechReadiness& readiness) {
    if (readiness.get<SpeechReadiness::Failed>()) {
        return Standing::failed;
    }
    return readiness.get<SpeechReadiness::Ready>() ? Standing::ready : Standing::underWay;
}

SpeechRetryWatch::Subject::Standing SpeechRetryWatch::Subject::standingOf(const ModelDownloadNotice& notice) {
    if (notice.unavailable) {
        return Standing::failed;
    }
    return notice.downloading ? Standing::underWay : Standing::ready;
}

SpeechRetryWatch::Environment SpeechRetryWatch::Environment::installed(Subject subject) {
    Environment environment;
    environment.subject = std::move(subject);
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
    Subject::Standings next = environment_.subject.follow();
    std::weak_ptr<int> alive = lifetime_;
    platform::MainQueue* queue = environment_.queue;
    watchTask_ = platform::Task::start([this, next = std::move(next), alive, queue](std::stop_token stop) {
        while (std::optional<Subject::Report> report = next(stop)) {
            queue->async([this, alive, report = *report] {
                if (!alive.expired()) {
                    take(report);
                }
            });
        }
    });
}

void SpeechRetryWatch::take(const Subject::Report& report) {
    if (report.standing == Subject::Standing::failed) {
        // Each answer of the hub names its own wait; a passing fault after one arms the usual watchers.
        if (report.asksAgainIn || !armed_ || armedForAnswer_) {
            disarm();
            arm(report.asksAgainIn);
        }
    } else if (report.standing == Subject::Standing::ready) {
        disarm();
    }
}

void SpeechRetryWatch::arm(std::optional<std::chrono::seconds> asksAgainIn) {
    armed_ = true;
    armedForAnswer_ = asksAgainIn.has_value();
    const std::function<void()> attempt = attemptStarter(environment_.subject.attempt, environment_.attempts);
    platform::Clock* clock = environment_.clock;
    std::shared_ptr<platform::Clock> system;
    if (clock == nullptr) {
        // A wait the user is told the end of counts while the computer sleeps, too.
        system = asksAgainIn ? std::shared_ptr<platform::Clock>(platform::ContinuousClock::shared())
                             : std::shared_ptr<platform::Clock>(platform::SystemClock::shared());
        clock = system.get();
    }
    if (asksAgainIn) {
        backoff_ = std::jthread([clock, system, attempt, wait = *asksAgainIn](std::stop_token stop) {
            while (clock->sleepFor(wait, stop)) {
                attempt();
            }
        });
        return;
    }
    // The path updates may come on another thread, never on two at once. Only a path that becomes usable
    // starts an attempt: a monitor tells a usable path again as its service answers or its routes settle,
    // which, just after a failure, would count one failure as two.
    auto usable = std::make_shared<std::optional<bool>>();
    monitor_ = environment_.paths->start([usable, attempt](platform::PathStatus status) {
        const bool now = status == platform::PathStatus::satisfied;
        const bool becameUsable = usable->has_value() && !**usable && now;
        *usable = now;
        if (becameUsable) {
            attempt();
        }
    });
    observer_ =
        environment_.workspace->addObserver(std::string(platform::workspaceDidWakeNotification), attempt);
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
    armedForAnswer_ = false;
    monitor_.reset();
    observer_.reset();
    if (backoff_.joinable()) {
        backoff_.request_stop();
        backoff_.join();
    }
}

} // namespace tamsel::app
