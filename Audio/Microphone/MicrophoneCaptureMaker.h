#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>

#include "Audio/Capture/AudioEvent.h"
#include "Audio/Microphone/MicrophoneCapture.h"
#include "Audio/Microphone/RouteMonitor.h"
#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/UUID.h"

namespace tamsel {

// Makes the microphone's captures on either back end and keeps the engine tap's input level. It holds
// no session state: the rebuild that asks for a capture decides whether to install it.
class MicrophoneCaptureMaker {
public:
    // Called on the server's thread when an engine capture's stream fails; gets the capture's id.
    using EngineFailed = std::function<void(const platform::UUID& captureID)>;

    MicrophoneCaptureMaker(std::shared_ptr<platform::AudioDevices> devices,
                           std::shared_ptr<platform::Clock> clock,
                           std::shared_ptr<platform::Permissions> permissions, EngineFailed engineFailed);

    // A capture of `input` and its drain's stream: an engine capture, already running, with voice
    // processing; otherwise a stream-input capture that its installer starts. Throws
    // PermissionRequired(microphone) and MicrophoneStartError::unavailableInput.
    std::pair<MicrophoneCapture, AudioEventStream> make(bool voiceProcessing,
                                                        const RouteMonitor::Device& input);

    // The level the engine tap measured last, in dB; -160 before any buffer or after a reset.
    float engineLevel() const;
    void resetEngineLevel();

private:
    std::pair<MicrophoneCapture, AudioEventStream> makeEngineCapture(const RouteMonitor::Device& input);

    const std::shared_ptr<platform::AudioDevices> devices_;
    const std::shared_ptr<platform::Clock> clock_;
    const std::shared_ptr<platform::Permissions> permissions_;
    const EngineFailed engineFailed_;
    std::atomic<std::uint32_t> levelMeter_; // the engine tap's level, as float bits
};

} // namespace tamsel
