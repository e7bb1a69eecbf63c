#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Audio/AudioSink.h"
#include "Platform/Audio/AudioSource.h"
#include "Platform/Audio/DeviceSubscription.h"
#include "Platform/Audio/RecordStream.h"

namespace platform {

// What changed on the sound server.
enum class AudioDeviceChange {
    defaultSource, // another source became the default
    defaultSink,   // another sink became the default
    sources,       // a source appeared, went away or changed
    sinks,         // a sink appeared, went away or changed
};

// The sound server's sources, sinks and defaults, change notifications and recording streams.
// Thread-safe; every query reads the server afresh and throws AudioDeviceError when it cannot.
class AudioDevices {
public:
    // Called on the device layer's own thread, one call at a time; must not block or call back into
    // the device layer.
    using Listener = std::function<void(AudioDeviceChange)>;

    virtual ~AudioDevices() = default;

    // Every source, monitors included, in the server's order.
    virtual std::vector<AudioSource> sources() = 0;
    virtual std::vector<AudioSink> sinks() = 0;
    // The name of the default source or sink; empty when there is none.
    virtual std::string defaultSourceName() = 0;
    virtual std::string defaultSinkName() = 0;

    // Registers `listener` for every change until the subscription goes away.
    virtual std::unique_ptr<DeviceSubscription> subscribe(Listener listener) = 0;

    // A new, disconnected recording stream.
    virtual std::unique_ptr<RecordStream> makeRecordStream(const RecordStream::Options& options) = 0;

    // The user's sound server (PulseAudio, or PipeWire's PulseAudio server), reached on first use and
    // reconnected after it went away. PULSE_SERVER chooses another server.
    static std::shared_ptr<AudioDevices> system();
};

} // namespace platform
