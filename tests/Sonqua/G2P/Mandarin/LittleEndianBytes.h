#pragma once

#include <bit>
#include <cstdint>
#include <string>
#include <string_view>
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

// The pinyin dictionaries' records: a count byte and length-prefixed readings after the scalar, or after
// the word's 2-byte length and bytes.
inline std::string pinyinReadingBytes(const std::vector<std::string>& readings) {
    std::string bytes(1, static_cast<char>(readings.size()));
    for (const std::string& reading : readings) {
        bytes.push_back(static_cast<char>(reading.size()));
        bytes += reading;
    }
    return bytes;
}

inline std::string pinyinSingleRecord(std::uint32_t scalar, const std::vector<std::string>& readings) {
    return uint32Bytes(scalar) + pinyinReadingBytes(readings);
}

inline std::string pinyinPhraseRecord(std::string_view word, const std::vector<std::string>& readings) {
    std::string bytes{static_cast<char>(word.size() & 0xFF), static_cast<char>(word.size() >> 8)};
    bytes += word;
    return bytes + pinyinReadingBytes(readings);
}

} // namespace sonqua::testing
