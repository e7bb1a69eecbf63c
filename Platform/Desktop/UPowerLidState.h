#pragma once

#include "Platform/Audio/LidState.h"

namespace platform {

// The laptop lid as UPower reports it on the system bus (LidIsPresent, LidIsClosed). Without a bus,
// without UPower or without a lid, the lid counts as open. Watching needs the Qt application's event
// loop, which delivers UPower's property changes; without an application nothing is watched.
// Install it with LidState::install once the application exists.
class UPowerLidState final : public LidState {
public:
    bool lidClosed() override;
    std::unique_ptr<DeviceSubscription> watch(Listener listener) override;
};

} // namespace platform
