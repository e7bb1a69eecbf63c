#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Capture/CaptureDrain.h"
#include "Audio/Microphone/MicrophoneCapture.h"
#include "Audio/Microphone/MicrophoneCaptureMaker.h"
#include "Audio/Microphone/MicrophoneConsumers.h"
#include "Audio/Microphone/MicrophoneLevelStream.h"
#include "Audio/Microphone/QueuedMicrophone.h"
#include "Audio/Microphone/RouteMonitor.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/LidState.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/OneShot.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

class MicrophoneCallbackWatchdog;
class MicrophoneRebuild;

// Why the microphone could not give a caller audio. Known to callers as Microphone::StartError.
class MicrophoneStartError : public platform::Error {
public:
    enum class Kind { alreadyRunning, unavailableInput, notRunning };

    explicit MicrophoneStartError(Kind kind);

    static MicrophoneStartError alreadyRunning() { return MicrophoneStartError(Kind::alreadyRunning); }
    static MicrophoneStartError unavailableInput() { return MicrophoneStartError(Kind::unavailableInput); }
    static MicrophoneStartError notRunning() { return MicrophoneStartError(Kind::notRunning); }

    Kind kind() const { return kind_; }
    bool operator==(const MicrophoneStartError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

// The one owner of the microphone in the process. It runs at most one capture session at a time and
// fans its events out to any number of consumers, each with a stream of its own. A session outlives its
// captures: every capture, the first one included, is made by a rebuild, and route changes, stalled
// callbacks and failed inputs make new ones, within a fixed deadline. Consumers see only
// interrupted, routeChanged and resumed around a switch; their streams end with an error only when the
// session gives up.
//
// Public operations are thread-safe and block. State lives under one mutex that is never held while
// waiting or calling another service; work that waited checks again, by session id and request id,
// what it was started for before it writes anything.
class Microphone {
public:
    using StartError = MicrophoneStartError;
    using LevelStream = MicrophoneLevelStream::Stream;

    struct State {
        enum class Kind { idle, running };
        Kind kind = Kind::idle;
        bool voiceProcessing = false; // of the running session

        static State idle() { return {}; }
        static State running(bool voiceProcessing) { return {Kind::running, voiceProcessing}; }
        bool operator==(const State&) const = default;
    };

    struct SessionStart {
        platform::UUID id;
        AudioEventStream events;
    };

    // What the microphone works with; all timing runs on `clock`.
    struct Environment {
        std::shared_ptr<platform::Clock> clock;
        std::shared_ptr<platform::AudioDevices> devices;
        std::shared_ptr<platform::LidState> lid;
        std::shared_ptr<platform::Permissions> permissions;

        // The machine's clock, sound server, installed lid provider and permissions.
        static Environment system();
    };

    // The process-wide microphone on the system environment, made on first use and never destroyed.
    static Microphone& shared();

    explicit Microphone(Environment environment);
    // Ends a running session and waits for every task.
    ~Microphone();
    Microphone(const Microphone&) = delete;
    Microphone& operator=(const Microphone&) = delete;

    // Running while a session is stored, also while it is being torn down.
    State state() const;
    // startSession() without the id.
    AudioEventStream start(bool voiceProcessing);
    // Opens a session and returns its id and first consumer's stream, which carries nothing until the
    // first capture is admitted. Throws StartError::alreadyRunning and PermissionRequired(microphone).
    SessionStart startSession(bool voiceProcessing);
    // Adds a consumer to the running session; throws StartError::notRunning while idle or ending.
    AudioEventStream attach();
    // Ends the running session, whoever opened it; returns when its teardown has finished.
    void stop();
    // The same, only for the session with this id; otherwise returns at once.
    void stop(const platform::UUID& sessionID);
    // The input level, about 30 times a second, for one reader at a time.
    LevelStream level();
    // Prepares the stream input for the preferred device ahead of a dictation; reports nothing.
    void prepare();

private:
    // A rebuild and the callback watchdog work on the session state under this class's lock.
    friend class MicrophoneRebuild;
    friend class MicrophoneCallbackWatchdog;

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

    using Capture = MicrophoneCapture;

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
        std::optional<Capture> capture;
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

    // Sessions, consumers, fan-out and the end of a session.
    AudioEventStream attachFanning(GenerationStream stream, const platform::UUID& id);
    void fanout(GenerationStream& generations, const platform::UUID& id, std::stop_token stop);
    void forward(const AudioEvent& event, const Generation& generation);
    void end(std::exception_ptr error, std::optional<platform::UUID> onlyID = std::nullopt);
    void runTeardown(const Session& session, std::exception_ptr failure, std::exception_ptr error,
                     Task fanout);
    bool isCurrent(const platform::UUID& id) const; // with the lock held

    // Hardware: opening a session, stopping a capture. The level and its watchdog run as a
    // MicrophoneCallbackWatchdog.
    Hardware openHardware(const platform::UUID& id, std::shared_ptr<RouteMonitor> monitor,
                          RouteMonitor::RouteStream routes);
    bool wait(TimePoint until, std::stop_token stop);
    void stopProducer(const Capture& capture, bool keepPrepared, QueuedMicrophone::StopReason reason);
    bool authorized() const;

    // Rebuild requests; the rebuild itself is a MicrophoneRebuild.
    void configurationChanged(const platform::UUID& captureID);
    void routeChanged(const platform::UUID& id);
    void interrupt(const std::string& reason);
    // Starts a MicrophoneRebuild task for the first request; coalesces later ones into it.
    void scheduleRebuild(std::optional<std::string> reason, bool settle);
    void failSession(std::exception_ptr error, const platform::UUID& id);

    const Environment environment_;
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
