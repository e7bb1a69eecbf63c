#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Audio/AudioClients.h"
#include "Platform/Audio/PulseAudioModule.h"

namespace platform {

// AudioClients::system(): the clients of the sound server module, which is opened on the first call, not
// when this is made. When the module cannot be opened, the server reads as unreachable: every query and
// every listen fails with AudioDeviceError.
class ModuleAudioClients final : public AudioClients {
public:
    explicit ModuleAudioClients(PulseAudioModule& module);

    std::vector<AudioClient> clients() override;
    std::vector<RunningApplication> runningApplications() override;
    std::optional<std::uint32_t> defaultInput() override;
    bool isRunningSomewhere(std::uint32_t input) override;
    std::unique_ptr<DeviceSubscription> listenToClients(Listener listener) override;
    std::unique_ptr<DeviceSubscription> listenToDefaultInput(Listener listener) override;
    std::unique_ptr<DeviceSubscription> listenToRunning(std::uint32_t input, Listener listener) override;

private:
    // The module's clients; throws AudioDeviceError when it cannot be opened.
    AudioClients& opened();

    PulseAudioModule& module_;
};

} // namespace platform
