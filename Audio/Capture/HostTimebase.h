#pragma once

#include <cstdint>

namespace tamsel {

// The ratio that turns host ticks into nanoseconds: nanoseconds = ticks × numerator / denominator.
// Conversions fail when either part is 0.
struct HostTimebase {
    std::uint32_t numerator = 1;
    std::uint32_t denominator = 1;

    // The timebase of this platform's host clocks (platform::HostClock), which count nanoseconds.
    static HostTimebase host() { return {1, 1}; }

    bool isValid() const { return numerator != 0 && denominator != 0; }
    bool operator==(const HostTimebase&) const = default;
};

} // namespace tamsel
