#pragma once

#include <cstdint>

namespace tamsel::hostTicks {

// Host times are nanoseconds (platform::HostClock), so one 16 kHz frame is exactly 62,500 ticks and
// frames go to ticks and back without loss.
inline constexpr std::uint64_t perFrame = 62'500;

// The ticks of `frames` frames.
constexpr std::uint64_t ofFrames(std::int64_t frames) {
    return static_cast<std::uint64_t>(frames) * perFrame;
}

// The frame a host time lies at, to the nearest frame, halves away from zero.
constexpr std::int64_t toFrame(std::uint64_t ticks) {
    return static_cast<std::int64_t>((ticks + perFrame / 2) / perFrame);
}

} // namespace tamsel::hostTicks
