#pragma once

#include <cstdint>

// Tests of the eight bytes of a word at once, for text scanned eight bytes at a time (see
// littleEndianUInt64): each answer is the high bit of its byte, and no test carries from one byte into
// the next. They take bytes below 0x80: a text known to be ASCII, or a word with its high bits cleared
// (`lowSevenBits`), whose bytes from 0x80 up the caller tells apart by `byteHighBits`.

namespace platform {

constexpr std::uint64_t byteHighBits = 0x8080808080808080;

constexpr std::uint64_t lowSevenBits(std::uint64_t word) {
    return word & ~byteHighBits;
}

// The bytes at least `least` (at most 0x80).
constexpr std::uint64_t bytesAtLeast(std::uint64_t lowBytes, unsigned least) {
    return (lowBytes + 0x0101010101010101 * (0x80 - least)) & byteHighBits;
}

// The bytes equal to `wanted`, an ASCII character.
constexpr std::uint64_t bytesEqualTo(std::uint64_t lowBytes, char wanted) {
    const std::uint64_t differences = lowBytes ^ (0x0101010101010101 * static_cast<unsigned char>(wanted));
    return ~(differences + 0x0101010101010101 * 0x7F) & byteHighBits;
}

} // namespace platform
