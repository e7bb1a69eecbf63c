#pragma once

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <variant>

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Microphone/MicrophoneCapture.h"
#include "Audio/Microphone/MicrophoneCaptureMaker.h"
#include "Audio/Microphone/MicrophoneConsumers.h"
#include "Audio/Microphone/MicrophoneEnvironment.h"
#include "Audio/Microphone/MicrophoneLevelStream.h"
#include "Audio/Microphone/QueuedMicrophone.h"
#include "Audio/Microphone/RouteMonitor.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// What the microphone keeps of its session, under one lock, and the steps on it that the microphone, a
// rebuild and the callback watchdog share: rebuild requests, interruptions and the end of a session. The
// lock is never held while waiting or calling another service; work that waited checks again, by
// session id and request id, what it was started for before it writes anything.
struct MicrophoneSessionState {
    // Runs one rebuild of the session with this id, until it returns or `stop` is requested.
    using RunRebuild = std::function<void(const platform::UUID& sessionID, std::stop_token stop)>;

    using Task = std::shared_ptr<platform::Task>;

    // Timing, all on the environment's clock.
    static constexpr std::chrono::milliseconds levelInterval{33};
    static constexpr std::chrono::seconds firstCallbackLimit{2}; // after a capture starts
    static constexpr std::chrono::seconds stallLimit{1};         // without a new callback
    static constexpr std::chrono::milliseconds settleTime{500};  // after a route or configuration change
    static constexpr std::chrono::seconds rebuildLimit{5};       // from the first request's settle time
    static constexpr std::chrono::milliseconds passInterval{250};

    using TimePoint = platform::Clock::TimePoint;
    using Admission = MicrophoneCapture::Admission;

    // How the capture's callbacks come in, as the callback watchdog and the rebuild's verification see them.
    struct AwaitingFirst {
        TimePoint until;
    };
    struct Streaming {
        std::uint64_t callbacks = 0;
        TimePoint lastProgress;
    };
    struct Starting {};
    struct Failed {};
    using CaptureProgress = std::variant<AwaitingFirst, Streaming, Starting, Failed>;

    struct Rebuild {
        Task task;
        TimePoint deadline; // fixed by the first request
        TimePoint quietUntil;
        bool requested = true;
        platform::UUID requestID;
    };

    struct Hardware {
        std::shared_ptr<RouteMonitor> monitor;
        Task routeTask;
        Task levelTask; // the level and the callback watchdog
        std::optional<MicrophoneCapture> capture;
        CaptureProgress progress = Starting{};
        bool delivered = false;
        std::optional<Rebuild> rebuild;
    };

    struct Generation {
        platform::UUID id;
        std::optional<std::string> routeChange;
        AudioEventStream events;
        std::shared_ptr<Admission> admission;
    };
    using GenerationStream = platform::AsyncStream<Generation>;

    struct Session {
        platform::UUID id;
        bool voiceProcessing = false;
        GenerationStream::Continuation generations;
        std::optional<Hardware> hardware;
        std::exception_ptr failure;
        std::optional<std::string> interruption;
        bool consumersFinished = false; // the fan-out ended every consumer after a capture failure
    };

    MicrophoneSessionState(MicrophoneEnvironment environment, RunRebuild runRebuild);
    MicrophoneSessionState(const MicrophoneSessionState&) = delete;
    MicrophoneSessionState& operator=(const MicrophoneSessionState&) = delete;

    bool isCurrent(const platform::UUID& id) const; // with the lock held

    // Rebuild requests; each rebuild runs as a task of its own, by `runRebuild_`.
    // A failed stream of the engine capture with this id asks for one; takes the lock.
    void configurationChanged(const platform::UUID& captureID);
    // With the lock held: tells the consumers, until the capture delivers again.
    void interrupt(const std::string& reason);
    // With the lock held: starts a rebuild task for the first request; coalesces later ones into it.
    void scheduleRebuild(std::optional<std::string> reason, bool settle);
    // Ends the session with this id on a helper thread, unless it is ending already.
    void failSession(std::exception_ptr error, const platform::UUID& id);

    // Ends the running session, or only the one with `onlyID`; returns when its teardown has finished.
    void end(std::exception_ptr error, std::optional<platform::UUID> onlyID = std::nullopt);
    void runTeardown(const Session& session, std::exception_ptr failure, std::exception_ptr error,
                     Task fanout);

    // Waits on the environment's clock; false when `stop` came first.
    bool wait(TimePoint until, std::stop_token stop);
    void stopProducer(const MicrophoneCapture& capture, bool keepPrepared,
                      QueuedMicrophone::StopReason reason);

    const MicrophoneEnvironment environment_;
    const RunRebuild runRebuild_;
    std::shared_ptr<MicrophoneConsumers> consumers_ = MicrophoneConsumers::make();
    std::shared_ptr<MicrophoneLevelStream> levels_ = MicrophoneLevelStream::make();

    mutable std::mutex mutex_;
    std::optional<Session> session_;
    Task fanoutTask_;
    std::shared_ptr<platform::OneShot<bool>> teardown_; // set while a session is ending

    platform::HelperThreads helpers_; // jobs that end sessions or pass on notices

    QueuedMicrophone queuedMicrophone_;
    MicrophoneCaptureMaker captures_;
};

} // namespace tamsel
