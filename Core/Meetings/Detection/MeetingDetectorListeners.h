#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include "Platform/Audio/AudioClients.h"

namespace tamsel {

// The listeners the meeting detector registered on the sound server's clients, so that exactly those
// are removed later.
class MeetingDetectorListeners {
public:
    // The clients must outlive the listeners.
    explicit MeetingDetectorListeners(platform::AudioClients& clients);

    // The client-list and default-input listeners, both or neither.
    bool addSystemListeners(platform::AudioClients::Listener onListChange,
                            platform::AudioClients::Listener onDefaultDeviceChange);
    // Follows `device`'s running state, moving the listener from any other device; true at once when
    // that device is followed already.
    bool listenToInputDevice(std::uint32_t device, platform::AudioClients::Listener onChange);
    void removeRunningListener();
    void removeAll();

private:
    platform::AudioClients& clients_;
    std::unique_ptr<platform::DeviceSubscription> listBlock_;
    std::unique_ptr<platform::DeviceSubscription> defaultDeviceBlock_;
    std::unique_ptr<platform::DeviceSubscription> runningBlock_;
    std::optional<std::uint32_t> runningDevice_;
};

} // namespace tamsel
