#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

inline constexpr char32_t replacementCharacter = U'\uFFFD';

// Unicode scalar values of UTF-8 text. Each ill-formed sequence (maximal subpart)
// decodes to U+FFFD, so any byte string is safe to pass.
std::vector<char32_t> codePoints(std::string_view utf8);

// Appends the UTF-8 form of a code point; surrogates and values beyond U+10FFFF,
// which have no UTF-8 form, append U+FFFD instead.
void appendUtf8(std::string& utf8, char32_t codePoint);

} // namespace platform
