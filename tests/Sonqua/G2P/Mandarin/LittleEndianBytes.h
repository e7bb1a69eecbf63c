#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <vector>

namespace sonqua::testing {

// The bytes of the Mandarin asset files, written by the tests themselves.
inline std::string uint32Bytes(std::uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<char>((value >> shift) & 0xFF));
    }
    return bytes;
}

inline std::string floatBytes(const std::vector<float>& values) {
    std::string bytes;
    for (const float value : values) {
        bytes += uint32Bytes(std::bit_cast<std::uint32_t>(value));
    }
    return bytes;
}

// One record of "jieba_hmm_emit.bin": the scalar and its begin, middle, end and single values.
inline std::string emitRecord(std::uint32_t scalar, const std::vector<float>& values) {
    return uint32Bytes(scalar) + floatBytes(values);
}

} // namespace sonqua::testing
