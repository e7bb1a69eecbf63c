#pragma once

#include <stop_token>

#include "Platform/Concurrency/Clock.h"

namespace sonqua {

// What one download runs under: the caller's cancellation and the clock that times its back-off
// waits and its stall watchdog.
struct DownloadContext {
    std::stop_token stop;
    // The system clock when absent.
    platform::Clock* clock = nullptr;

    platform::Clock& clockOrSystem() const {
        return clock != nullptr ? *clock : *platform::SystemClock::shared();
    }
};

} // namespace sonqua
