#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace textnorm {

struct DecodedCodePoint {
    char32_t value = 0;     // U+FFFD for an ill-formed sequence
    std::size_t length = 0; // bytes consumed, at least one
    bool wellFormed = false;
};

// Decodes the code point at the start of a non-empty byte string. An ill-formed sequence
// (overlong forms, surrogates, values beyond U+10FFFF, truncation) consumes its maximal
// subpart, so that lossy decoding replaces each bad sequence by exactly one U+FFFD.
DecodedCodePoint decodeUtf8(std::string_view bytes);

bool isValidUtf8(std::string_view bytes);

// The bytes with every ill-formed sequence replaced by U+FFFD.
std::string toValidUtf8(std::string_view bytes);

} // namespace textnorm
