#pragma once

#include <memory>

#include "Platform/Audio/AudioDevices.h"
#include "Platform/Audio/LidState.h"
#include "Platform/Audio/Permissions.h"
#include "Platform/Concurrency/Clock.h"

namespace tamsel {

// What the microphone works with; all timing runs on `clock`.
struct MicrophoneEnvironment {
    std::shared_ptr<platform::Clock> clock;
    std::shared_ptr<platform::AudioDevices> devices;
    std::shared_ptr<platform::LidState> lid;
    std::shared_ptr<platform::Permissions> permissions;

    // The machine's clock, sound server, installed lid provider and permissions.
    static MicrophoneEnvironment system();
};

} // namespace tamsel
