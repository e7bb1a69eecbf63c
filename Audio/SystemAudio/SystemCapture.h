#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <utility>
#include <vector>

#include "Audio/Capture/AudioEvent.h"
#include "Audio/SystemAudio/SystemAudioSession.h"
#include "Audio/SystemAudio/SystemCaptureError.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Concurrency/AsyncStream.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/HelperThreads.h"
#include "Platform/Concurrency/Task.h"
#include "Platform/Log/Logger.h"

namespace tamsel {

// Records the system's audio output, the "others" channel of a meeting. One capture at a time: the
// process tap first, the screen-capture fallback when the tap cannot be made. A watch looks once a
// second for a session that never delivered, stalled while output plays, or failed, announces an
// interruption once and rebuilds with at most three attempts on alternating back ends; the first chunk
// of a rebuilt session announces the resumption. The consumer's stream ends with an error only when
// recovery gives up or the consumer cannot keep up.
//
// Public operations are thread-safe and block. State lives under one mutex that is never held while
// waiting or calling the sound server; work that waited checks the run and generation numbers again.
class SystemCapture {
public:
    using Flags = platform::AsyncStream<bool>;

    // idle, or running with the installed session's back end.
    struct State {
        std::optional<SystemCaptureBackend> running;
        static State idle() { return {}; }
        bool operator==(const State&) const = default;
    };

    struct Environment {
        std::shared_ptr<platform::Clock> clock; // every limit and pause; the continuous clock in use
        std::shared_ptr<platform::AudioDevices> devices;
        std::shared_ptr<platform::Permissions> permissions;

        static Environment system();
    };

    static constexpr const char* interruptionReason =
        "System audio is unavailable; your mic is still recording.";

    explicit SystemCapture(Environment environment);
    // Stops a running capture and waits for every task.
    ~SystemCapture();
    SystemCapture(const SystemCapture&) = delete;
    SystemCapture& operator=(const SystemCapture&) = delete;

    State state() const;
    // True when system audio is lost, false when it is back; keeps only the newest unread flag and ends
    // with the first capture of this object. One reader.
    Flags& callAudioLost() { return flags_.first; }
    // Returns the consumer's stream once the first session is installed; a tap not made within 3 s
    // counts as failed, like any other tap failure, and the fallback is tried. Throws
    // CaptureError::alreadyRunning, the fallback's error when both back ends fail, PermissionRequired
    // when screen capture is refused, platform::CancellationError when stop() came first.
    AudioEventStream start();
    // Ends the capture; returns once it has been torn down.
    void stop();

    // Whether system audio can be recorded: the default sink has a monitor. Linux asks no permission for
    // it, so this changes nothing and records nothing.
    static bool isPermitted(platform::AudioDevices& devices);

private:
    using Session = std::shared_ptr<SystemAudioSession>;
    using Task = std::shared_ptr<platform::Task>;
    using TimePoint = platform::Clock::TimePoint;

    static constexpr std::chrono::seconds watchInterval{1};
    static constexpr std::chrono::seconds stallLimit{2};
    static constexpr std::chrono::milliseconds attemptPause{250};
    static constexpr std::int64_t attemptLimit = 3;
    static constexpr std::chrono::seconds tapStartLimit{3};

    void startInitial(std::int64_t run, std::stop_token stop);
    Session makeSession(SystemCaptureBackend backend, bool prompt, std::stop_token stop);
    // Makes a tap on a thread of its own and waits at most tapStartLimit for it; a tap that arrives
    // later is torn down by its maker. Returns or throws only once the attempt has ended, so nothing of
    // a late tap outlives the call. Throws tapStartTimedOut, the tap's own error, or
    // platform::CancellationError when `stop` is requested first.
    Session createTapSessionBeforeTimeout(std::stop_token stop);
    void passPermissionGate(bool prompt);
    void install(const Session& session, std::int64_t run); // with the lock held
    void forward(AudioEventStream& events, std::int64_t run, std::int64_t generation, std::stop_token stop);
    void emit(AudioEvent event); // with the lock held
    void watch(std::int64_t run, std::stop_token stop);
    void announceInterruption();
    void recover(SystemCaptureBackend preferred, std::int64_t run, std::stop_token stop);
    void closeGeneration();
    void end(std::exception_ptr error, std::int64_t run);
    void failLater(std::exception_ptr error, std::int64_t run);               // with the lock held
    bool isCurrent(std::int64_t run) const { return active_ && run_ == run; } // with the lock held

    const Environment environment_;
    const platform::Logger logger_{"com.tamselvoice", "audio"};
    std::pair<Flags, Flags::Continuation> flags_;

    mutable std::mutex mutex_;
    std::condition_variable changed_; // starting_ or tearingDown_ went false
    State state_;
    Session session_;
    bool active_ = false;
    std::int64_t run_ = 0;
    std::int64_t generation_ = 0;
    TimePoint installedAt_;
    bool interrupted_ = false;
    bool receivedChunk_ = false;
    bool screenPermissionAttempted_ = false;
    std::optional<std::int64_t> recoveryGeneration_;
    std::int64_t attempts_ = 0;
    std::exception_ptr lastError_;
    std::exception_ptr terminalError_;
    bool starting_ = false;
    std::stop_source beginning_; // cancels the start under way
    bool tearingDown_ = false;
    Task heartbeat_;
    Task reader_;
    std::optional<AudioEventStream::Continuation> continuation_;

    platform::HelperThreads helpers_;
};

} // namespace tamsel
