#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char32_t replacementCharacter = U'\uFFFD';

// One code point read from the start of UTF-8 bytes.
struct DecodedCodePoint {
    char32_t value = 0;     // U+FFFD for an ill-formed sequence
    std::size_t length = 0; // bytes consumed, at least one
    bool wellFormed = false;
};

// Decodes the code point at the start of a non-empty byte string. An ill-formed sequence
// (overlong forms, surrogates, values beyond U+10FFFF, truncation) consumes its maximal
// subpart, so that repair replaces each bad sequence by exactly one U+FFFD.
DecodedCodePoint decodeUtf8(std::string_view bytes);

// Unicode scalar values of UTF-8 text. Each ill-formed sequence (maximal subpart)
// decodes to U+FFFD, so any byte string is safe to pass.
std::vector<char32_t> codePoints(std::string_view utf8);

bool isValidUtf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string repairedUtf8(std::string_view bytes);

// Appends the UTF-8 form of a code point; surrogates and values beyond U+10FFFF,
// which have no UTF-8 form, append U+FFFD instead.
void appendUtf8(std::string& utf8, char32_t codePoint);

} // namespace platform
