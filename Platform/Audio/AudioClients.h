#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "Platform/Audio/AudioClient.h"
#include "Platform/Audio/DeviceSubscription.h"
#include "Platform/Accessibility/RunningApplication.h"

namespace platform {

// Who uses the sound server's inputs: its clients and the applications behind them, the default input
// and whether anyone records from it, with change notifications. What a call detector watches.
// Thread-safe; every query reads the server afresh and throws AudioDeviceError when it cannot.
class AudioClients {
public:
    // Called on the client layer's own thread, one call at a time; must not block or call back into
    // the client layer.
    using Listener = std::function<void()>;

    virtual ~AudioClients() = default;

    // Every client, by id.
    virtual std::vector<AudioClient> clients() = 0;
    // The applications behind the clients, one per client, in the server's order.
    virtual std::vector<RunningApplication> runningApplications() = 0;
    // The id of the default input (the default source's index); none when there is none.
    virtual std::optional<std::uint32_t> defaultInput() = 0;
    // Whether anyone records from the input `input` right now; throws as well for an input that is gone.
    virtual bool isRunningSomewhere(std::uint32_t input) = 0;

    // Each registers `listener` until the subscription goes away, or throws AudioDeviceError when the
    // server refuses.
    // Clients came or went, or started or stopped recording.
    virtual std::unique_ptr<DeviceSubscription> listenToClients(Listener listener) = 0;
    // Another input became the default.
    virtual std::unique_ptr<DeviceSubscription> listenToDefaultInput(Listener listener) = 0;
    // `input` started or stopped running.
    virtual std::unique_ptr<DeviceSubscription> listenToRunning(std::uint32_t input, Listener listener) = 0;

    // The user's sound server, reached on first use and reconnected after it went away. PULSE_SERVER
    // chooses another server.
    static std::shared_ptr<AudioClients> system();
};

} // namespace platform
