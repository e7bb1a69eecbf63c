#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>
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

namespace tamsel {
class Diarizer;
struct ModelDownloadNotice;
class VoiceActivityModel;
} // namespace tamsel

namespace tamsel::app {

// Tries again to get a speech model ready after its preparation failed: while the model's standing is
// failed, every network path update that makes the path usable after an unusable one (the first update is
// the path as it stood when watching began),
// every wake from sleep, and a timer backing off from 30 seconds to 10 minutes (for a hub that refused,
// which no network change would end) each start one attempt, which joins any preparation already running.
// A failure the hub answered for good (it does not serve the model) is no passing fault: no network change
// or wake starts an attempt, only the timer, once the wait the subject names has passed; each failure
// after it sets the timer afresh. Ready removes the watchers and the timer; the next failure installs fresh
// ones. Main thread only.
class SpeechRetryWatch {
public:
    // What the watch gets ready again: where it stands, change by change, and one attempt.
    struct Subject {
        enum class Standing { failed, ready, underWay };
        // A standing, and for a failure the hub answered for good the wait before the timer's attempt.
        struct Report {
            Standing standing;
            std::optional<std::chrono::seconds> asksAgainIn;
        };
        // Blocks for the next report; none once the subject's stream has ended or `stop` is requested.
        using Standings = std::function<std::optional<Report>(std::stop_token)>;

        // Starts following the subject, from where it stands now.
        std::function<Standings()> follow;
        // One try, off the main thread; its outcome comes back as a standing.
        std::function<void()> attempt;

        // The speech engine, whose attempt prepares it.
        static Subject speechEngine(SpeechEngine& engine);
        // The keyword model of vocabulary boosting, whose attempt fetches it again.
        static Subject keywordModel(SpeechEngine& engine);
        // The model that labels speakers, whose attempt is `attempt`.
        static Subject speakerLabels(Diarizer& diarizer, std::function<void()> attempt);
        // The voice-activity model of meeting transcripts, whose attempt loads it again.
        static Subject voiceActivityModel(VoiceActivityModel& model);

        static Standing standingOf(const SpeechReadiness& readiness);
        // Loaded or not needed yet both count as ready: there is nothing to try again.
        static Standing standingOf(const ModelDownloadNotice& notice);
    };

    struct Environment {
        Subject subject;
        std::shared_ptr<platform::PathMonitor> paths;
        // Where the wake is posted.
        platform::NotificationCenter* workspace = nullptr;
        // The main thread, where standings are taken.
        platform::MainQueue* queue = nullptr;
        // Where attempts run, off the main thread.
        platform::Executor* attempts = nullptr;
        // What the backoff waits on; when null the system's, and for a hub's answer the one that counts
        // sleep.
        platform::Clock* clock = nullptr;

        // `subject` with the installed path monitor and the desktop's wake.
        static Environment installed(Subject subject);
    };

    explicit SpeechRetryWatch(Environment environment);
    // Ends the watch and removes the watchers.
    ~SpeechRetryWatch();
    SpeechRetryWatch(const SpeechRetryWatch&) = delete;
    SpeechRetryWatch& operator=(const SpeechRetryWatch&) = delete;

    // Starts following the subject's standing; later calls do nothing. Never blocks.
    void start();
    // Whether the watchers are installed.
    bool isArmed() const { return armed_; }

    static constexpr std::chrono::seconds firstBackoff{30};
    static constexpr std::chrono::seconds longestBackoff{600};

private:
    void take(const Subject::Report& report);
    // Installs the watchers and the backing-off timer, or for `asksAgainIn` only a timer of that wait.
    void arm(std::optional<std::chrono::seconds> asksAgainIn);
    void disarm();

    Environment environment_;
    std::shared_ptr<platform::Task> watchTask_;
    bool armed_ = false;
    // Armed for a failure the hub answered for good: a timer only.
    bool armedForAnswer_ = false;
    std::unique_ptr<platform::PathMonitor::Watch> monitor_;
    platform::NotificationCenter::Observation observer_;
    std::jthread backoff_;
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
};

} // namespace tamsel::app
