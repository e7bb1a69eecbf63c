#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace platform {

// Little-endian integers at a byte offset of a file's bytes, whatever the host's order. The caller
// keeps the offset and the width inside `bytes`.
inline std::uint16_t littleEndianUInt16(std::string_view bytes, std::size_t offset) {
    return static_cast<std::uint16_t>(static_cast<std::uint8_t>(bytes[offset]) |
                                      (static_cast<std::uint8_t>(bytes[offset + 1]) << 8));
}

inline std::int16_t littleEndianInt16(std::string_view bytes, std::size_t offset) {
    return static_cast<std::int16_t>(littleEndianUInt16(bytes, offset));
}

inline std::uint32_t littleEndianUInt32(std::string_view bytes, std::size_t offset) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<std::uint8_t>(bytes[offset + i])) << (8 * i);
    }
    return value;
}

inline std::int32_t littleEndianInt32(std::string_view bytes, std::size_t offset) {
    return static_cast<std::int32_t>(littleEndianUInt32(bytes, offset));
}

// In one load: text scanned eight bytes at a time tests them as one word, its first byte the lowest.
inline std::uint64_t littleEndianUInt64(std::string_view bytes, std::size_t offset) {
    std::uint64_t value = 0;
    std::memcpy(&value, bytes.data() + offset, sizeof value);
    if constexpr (std::endian::native == std::endian::big) {
        value = __builtin_bswap64(value);
    }
    return value;
}

} // namespace platform
