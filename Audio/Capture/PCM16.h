#pragma once

#include <cmath>
#include <cstdint>

namespace tamsel {

// x × 32768 rounded half away from zero, clamped to the 16-bit range; NaN becomes silence.
inline std::int16_t pcm16FromFloat(float x) {
    if (std::isnan(x)) {
        return 0;
    }
    const float v = std::round(x * 32768.0f);
    if (v < -32768.0f) {
        return -32768;
    }
    if (v >= 32767.0f) {
        return 32767;
    }
    return static_cast<std::int16_t>(v);
}

// Exact: -1.0 to 32767/32768.
inline float floatFromPCM16(std::int16_t value) {
    return static_cast<float>(value) / 32768.0f;
}

} // namespace tamsel
