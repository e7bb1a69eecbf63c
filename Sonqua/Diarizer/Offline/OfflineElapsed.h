#pragma once

#include <chrono>

namespace sonqua {

// Wall-clock seconds from `start` until now, for the offline stages' timings.
inline double offlineSecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

} // namespace sonqua
