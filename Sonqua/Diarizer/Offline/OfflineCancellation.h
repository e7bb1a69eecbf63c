#pragma once

#include <stop_token>

#include "Platform/Foundation/CancellationError.h"

namespace sonqua {

// The offline stages' cancellation check points.
inline void throwIfOfflineStopped(const std::stop_token& stop) {
    if (stop.stop_requested()) {
        throw platform::CancellationError();
    }
}

} // namespace sonqua
