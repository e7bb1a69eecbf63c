#pragma once

namespace platform {

// A registered listener of a device service. Destroying the subscription unregisters it: once the
// destructor returns, its listener is not running and is never called again. Never destroy it from
// inside its own listener.
class DeviceSubscription {
public:
    virtual ~DeviceSubscription() = default;
};

} // namespace platform
