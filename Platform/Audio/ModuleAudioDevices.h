#pragma once

#include <memory>
#include <string>
#include <vector>

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/PulseAudioModule.h"

namespace platform {

// AudioDevices::system(): the devices of the sound server module, which is opened on the first call, not
// when this is made. When the module cannot be opened, the server reads as unreachable: every query and
// every recording stream's connection fails with AudioDeviceError, and a subscription hears nothing.
class ModuleAudioDevices final : public AudioDevices {
public:
    explicit ModuleAudioDevices(PulseAudioModule& module);

    std::vector<AudioSource> sources() override;
    std::vector<AudioSink> sinks() override;
    std::string defaultSourceName() override;
    std::string defaultSinkName() override;
    std::unique_ptr<DeviceSubscription> subscribe(Listener listener) override;
    std::unique_ptr<RecordStream> makeRecordStream(const RecordStream::Options& options) override;

private:
    // The module's devices; throws AudioDeviceError when it cannot be opened.
    AudioDevices& opened();

    PulseAudioModule& module_;
};

} // namespace platform
