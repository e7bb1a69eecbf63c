#pragma once

#include <cstdint>

namespace platform {

// Host time in nanoseconds. The absolute clock stops while the machine sleeps
// (CLOCK_MONOTONIC); the continuous clock keeps counting (CLOCK_BOOTTIME).
struct HostClock {
    static std::uint64_t absoluteNanoseconds();
    static std::uint64_t continuousNanoseconds();
};

} // namespace platform
