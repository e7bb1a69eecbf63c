#pragma once

#include <functional>
#include <memory>

#include "Platform/Audio/DeviceSubscription.h"

namespace platform {

// Whether the computer's lid is closed, which decides whether its built-in microphone may be used.
// Thread-safe.
class LidState {
public:
    // Called on a thread of the provider, one call at a time; must not block.
    using Listener = std::function<void()>;

    virtual ~LidState() = default;

    // True only when there is a lid and it is known to be closed.
    virtual bool lidClosed() = 0;
    // Calls `listener` whenever the lid opens or closes; nullptr when the provider cannot watch.
    virtual std::unique_ptr<DeviceSubscription> watch(Listener listener) = 0;

    // The provider the process uses, followed call by call: until the app installs one, there is no
    // lid, so it is open.
    static std::shared_ptr<LidState> installed();
    // Replaces the process-wide provider (nullptr restores the lidless one). Watches already made stay
    // with the provider that made them.
    static void install(std::shared_ptr<LidState> provider);
};

} // namespace platform
