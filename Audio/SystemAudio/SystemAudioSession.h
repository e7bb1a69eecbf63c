#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "Audio/Capture/CaptureDrain.h"
#include "Audio/SystemAudio/SystemCaptureBackend.h"
#include "Platform/Audio/AudioDevices.h"

namespace tamsel {

// One back-end session of system capture: a recording stream on the default sink's monitor feeding a
// drain of its own. The process tap records at the sink's own format and treats a change of the default
// sink, or of its format, as the end of its usefulness; the screen-capture fallback records the same
// monitor at a fixed 48 kHz stereo and fails on buffers it cannot use. Nothing reaches the drain before
// install(). The release of the last reference tears the session down.
class SystemAudioSession {
public:
    static constexpr std::uint32_t screenSampleRate = 48000;
    static constexpr std::uint32_t screenChannels = 2;

    // Throw SystemCaptureError (coreAudio with the failing step, invalidTapFormat, missingDisplay) or
    // AudioDeviceError from the server; nothing is left behind.
    static std::shared_ptr<SystemAudioSession> makeTap(std::shared_ptr<platform::AudioDevices> devices);
    static std::shared_ptr<SystemAudioSession> makeScreen(std::shared_ptr<platform::AudioDevices> devices);

    // Whether the default sink has a monitor to record; a server that cannot say has none.
    static bool canRecord(platform::AudioDevices& devices);
    // Whether the default sink plays right now; a server that cannot say counts as playing.
    static bool outputIsPlaying(platform::AudioDevices& devices);

    ~SystemAudioSession();
    SystemAudioSession(const SystemAudioSession&) = delete;
    SystemAudioSession& operator=(const SystemAudioSession&) = delete;

    SystemCaptureBackend backend() const { return backend_; }
    CaptureDrain& drain() { return *drain_; }
    // Buffers handed to the drain so far.
    std::int64_t callbacks() const;
    // The tap's format or sink changed, or the fallback's stream failed; never cleared.
    bool faulted() const;
    // The same, after asking the server whether a change of its sinks touched the tap's sink.
    bool refreshFault();
    // Lets audio through; a tap whose sink already changed stays refused.
    void install();
    // Stops audio at once and tears the stream down; idempotent.
    void stopProducer();

private:
    // What the server's threads share with the owner: atomics only.
    struct Shared {
        std::atomic<std::int64_t> accepted{0}; // 0 not yet, 1 accepting, 2 the tap's sink changed
        std::atomic<std::int64_t> callbacks{0};
        std::atomic<bool> changed{false}; // the tap's sink changed, or the fallback failed
        std::atomic<bool> sinksChanged{false};
    };

    SystemAudioSession(SystemCaptureBackend backend, std::shared_ptr<platform::AudioDevices> devices);
    void open(const platform::AudioSink& sink, std::uint32_t sampleRate, std::uint32_t channels);
    void watchSink();
    bool sinkFormatChanged();

    const SystemCaptureBackend backend_;
    const std::shared_ptr<platform::AudioDevices> devices_;
    const std::shared_ptr<Shared> shared_ = std::make_shared<Shared>();
    std::shared_ptr<CaptureDrain> drain_;
    platform::AudioSink sink_;
    std::unique_ptr<platform::DeviceSubscription> subscription_;
    std::unique_ptr<platform::RecordStream> stream_;
    std::atomic<bool> destroyed_{false};
};

} // namespace tamsel
