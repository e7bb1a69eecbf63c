#pragma once

#include <cstddef>
#include <cstdint>

namespace platform {

// IEEE 754 binary16 values travel as their 16-bit patterns. Conversions are bit-exact:
// single to half rounds to the nearest half with ties to even, overflows to infinity, keeps
// signed zeros and turns NaN into a quiet NaN with the payload's top bits; half to single is exact.
std::uint16_t floatToHalf(float value);
float halfToFloat(std::uint16_t bits);

// `count` values from `source` to `destination`, each stepping by its own stride in elements.
void convertFloatToHalf(const float* source, std::ptrdiff_t sourceStride, std::uint16_t* destination,
                        std::ptrdiff_t destinationStride, std::size_t count);
void convertHalfToFloat(const std::uint16_t* source, std::ptrdiff_t sourceStride, float* destination,
                        std::ptrdiff_t destinationStride, std::size_t count);

// Dense forms of the two conversions.
inline void convertFloatToHalf(const float* source, std::uint16_t* destination, std::size_t count) {
    convertFloatToHalf(source, 1, destination, 1, count);
}
inline void convertHalfToFloat(const std::uint16_t* source, float* destination, std::size_t count) {
    convertHalfToFloat(source, 1, destination, 1, count);
}

} // namespace platform
