#pragma once

#include <atomic>
#include <memory>
#include <stop_token>
#include <string>

#include "Audio/Microphone/QueuedMicrophoneFailure.h"
#include "Audio/Microphone/QueuedMicrophoneRun.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Concurrency/SerialQueue.h"

namespace tamsel {

// Captures one input through a sound-server recording stream that delivers 16 kHz mono float samples
// directly, bound to the device by its persistent name: the microphone's input when voice processing
// is off. Each start is a Run with its own drain, counters and first failure. Between runs the stream
// can stay prepared (connected corked to its device and validated), so the next start for the same
// device only revalidates and uncorks it.
//
// Every stream operation runs one job at a time on the command queue; the realtime callback touches
// only atomics and the run's drain. Failures are Failure, or platform::CancellationError when the caller's
// stop token was requested or the run was asked to stop.
class QueuedMicrophone {
public:
    using Operation = QueuedMicrophoneFailure::Operation;
    using Status = QueuedMicrophoneRun::Status;

    // `cancel` stops at once; `finish` lets what the server already recorded reach the drain first.
    enum class StopReason { cancel = 0, finish = 1 };
    static constexpr std::int32_t storedValue(StopReason reason) {
        return static_cast<std::int32_t>(reason) + 1;
    }

    static constexpr std::uint32_t sampleRate = 16000;
    static constexpr std::size_t bufferBytes = 1280; // 320 frames, 20 ms

    QueuedMicrophone(std::shared_ptr<platform::AudioDevices> devices, std::shared_ptr<platform::Clock> clock);
    // Disposes a prepared stream, or stops a running one at once.
    ~QueuedMicrophone();
    QueuedMicrophone(const QueuedMicrophone&) = delete;
    QueuedMicrophone& operator=(const QueuedMicrophone&) = delete;

    // Makes sure a prepared stream for `inputUID` exists.
    void prepare(const std::string& inputUID, std::stop_token stop = {});
    // Starts capturing for `run`; returns once the stream runs and was confirmed. A run starts once:
    // a second call throws reusedRun. Requesting `stop` cancels the start.
    void start(const std::shared_ptr<QueuedMicrophoneRun>& run, std::stop_token stop = {});
    // Stops the run's stream; with `keepPrepared` and `finish` it may stay prepared. Never throws.
    void stop(const std::shared_ptr<QueuedMicrophoneRun>& run, bool keepPrepared, StopReason reason);

private:
    // The stream's user data, outliving the stream.
    struct CallbackContext {
        std::atomic<QueuedMicrophoneRun*> run{
            nullptr}; // the run being fed; not owned (the owner state holds it)
        std::atomic<bool> reenqueue{false};
        std::atomic<bool> moved{false}; // the server moved the stream off its device
    };
    struct Resource {
        std::string uid;       // the device the stream was made for
        std::string nativeUID; // what the stream reported at its last validation
        std::unique_ptr<CallbackContext> context = std::make_unique<CallbackContext>();
        std::unique_ptr<platform::RecordStream> queue; // after the context: it goes first
    };

    // Jobs on the command queue; they alone touch the fields below.
    Resource& prepareJob(const std::string& inputUID, const std::function<bool()>& isCancelled);
    void startJob(const std::shared_ptr<QueuedMicrophoneRun>& run);
    void stopJob(const std::shared_ptr<QueuedMicrophoneRun>& run, bool keepPrepared);
    std::string validate(platform::RecordStream& queue, const std::string& inputUID) const;
    bool stopResource(Resource& resource, QueuedMicrophoneRun& run, bool keepPrepared, bool graceful);
    bool waitForStopped(platform::RecordStream& queue);
    std::optional<QueuedMicrophoneFailure> dispose(Resource& resource, QueuedMicrophoneRun* run);
    std::unique_ptr<Resource> takeResource();

    static bool inputCallback(CallbackContext& context, const void* data, std::size_t bytes,
                              std::uint64_t hostTime) noexcept;

    const std::shared_ptr<platform::AudioDevices> devices_;
    const std::shared_ptr<platform::Clock> clock_;
    // The owner state: no resource (empty), a prepared one, or a running one with its run.
    std::unique_ptr<Resource> resource_;
    std::shared_ptr<QueuedMicrophoneRun> running_;
    platform::SerialQueue commands_; // last: its worker ends before the state goes
};

} // namespace tamsel
