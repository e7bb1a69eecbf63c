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
#include "Audio/Microphone/MicrophoneEnvironment.h"
#include "Audio/Microphone/MicrophoneLevelStream.h"
#include "Audio/Microphone/MicrophoneSessionState.h"
#include "Audio/Microphone/MicrophoneStartError.h"
#include "Audio/Microphone/QueuedMicrophone.h"
#include "Audio/Microphone/RouteMonitor.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/LidState.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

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

    // The process-wide microphone on the system environment, made on first use and never destroyed.
    static Microphone& shared();

    explicit Microphone(MicrophoneEnvironment environment);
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
    using Hardware = MicrophoneSessionState::Hardware;
    using Generation = MicrophoneSessionState::Generation;
    using GenerationStream = MicrophoneSessionState::GenerationStream;
    using Session = MicrophoneSessionState::Session;

    // Consumers and the fan-out of a session's generations.
    AudioEventStream attachFanning(GenerationStream stream, const platform::UUID& id);
    void fanout(GenerationStream& generations, const platform::UUID& id, std::stop_token stop);
    void forward(const AudioEvent& event, const Generation& generation);

    // Hardware: opening a session. The level and its watchdog run as a MicrophoneCallbackWatchdog.
    Hardware openHardware(const platform::UUID& id, std::shared_ptr<RouteMonitor> monitor,
                          RouteMonitor::RouteStream routes);
    bool authorized() const;
    // A route change asks for a rebuild unless it leaves the running capture alone.
    void routeChanged(const platform::UUID& id);

    // The session and its shared steps; each rebuild it asks for runs as a MicrophoneRebuild.
    MicrophoneSessionState state_;
};

} // namespace tamsel
