#include "Platform/Accelerate/Float16.h"

#include <bit>

namespace platform {

namespace {

constexpr std::uint32_t singleExponentMask = 0x7F80'0000;
// 65520 is the midpoint between the largest half (65504) and the next step; it and
// everything above it round to infinity.
constexpr std::uint32_t halfOverflowThreshold = 0x477F'F000;
// 2^-14, the smallest normal half.
constexpr std::uint32_t smallestNormalHalf = 0x3880'0000;

} // namespace

std::uint16_t floatToHalf(float value) {
    const auto bits = std::bit_cast<std::uint32_t>(value);
    const auto sign = static_cast<std::uint16_t>((bits >> 16) & 0x8000);
    const std::uint32_t magnitude = bits & 0x7FFF'FFFF;

    if (magnitude >= singleExponentMask) {
        if (magnitude == singleExponentMask) {
            return sign | 0x7C00;
        }
        return sign | 0x7E00 | static_cast<std::uint16_t>((magnitude >> 13) & 0x03FF);
    }
    if (magnitude >= halfOverflowThreshold) {
        return sign | 0x7C00;
    }

    if (magnitude >= smallestNormalHalf) {
        // Rebias the exponent (127 to 15) and round away the 13 low mantissa bits to even;
        // a carry out of the mantissa correctly bumps the exponent.
        std::uint32_t rebiased = magnitude - (112u << 23);
        rebiased += 0x0FFF + ((rebiased >> 13) & 1);
        return sign | static_cast<std::uint16_t>(rebiased >> 13);
    }

    // Subnormal halves count in steps of 2^-24; below 2^-25 everything rounds to zero.
    const std::uint32_t exponent = magnitude >> 23;
    if (exponent < 102) {
        return sign;
    }
    const std::uint32_t mantissa = (magnitude & 0x007F'FFFF) | 0x0080'0000;
    const std::uint32_t shift = 126 - exponent;
    std::uint32_t quotient = mantissa >> shift;
    const std::uint32_t remainder = mantissa & ((1u << shift) - 1);
    const std::uint32_t halfway = 1u << (shift - 1);
    if (remainder > halfway || (remainder == halfway && (quotient & 1))) {
        ++quotient;
    }
    return sign | static_cast<std::uint16_t>(quotient);
}

float halfToFloat(std::uint16_t bits) {
    const std::uint32_t sign = static_cast<std::uint32_t>(bits & 0x8000) << 16;
    const std::uint32_t exponent = (bits >> 10) & 0x1F;
    const std::uint32_t mantissa = bits & 0x03FF;

    if (exponent == 0x1F) {
        return std::bit_cast<float>(sign | singleExponentMask | (mantissa << 13));
    }
    if (exponent == 0) {
        // Zero or subnormal: mantissa × 2^-24 is exact in single precision.
        const float magnitude = static_cast<float>(mantissa) * 0x1p-24f;
        return std::bit_cast<float>(sign | std::bit_cast<std::uint32_t>(magnitude));
    }
    return std::bit_cast<float>(sign | ((exponent + 112) << 23) | (mantissa << 13));
}

void convertFloatToHalf(const float* source, std::ptrdiff_t sourceStride, std::uint16_t* destination,
                        std::ptrdiff_t destinationStride, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto step = static_cast<std::ptrdiff_t>(i);
        destination[step * destinationStride] = floatToHalf(source[step * sourceStride]);
    }
}

void convertHalfToFloat(const std::uint16_t* source, std::ptrdiff_t sourceStride, float* destination,
                        std::ptrdiff_t destinationStride, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const auto step = static_cast<std::ptrdiff_t>(i);
        destination[step * destinationStride] = halfToFloat(source[step * sourceStride]);
    }
}

} // namespace platform
