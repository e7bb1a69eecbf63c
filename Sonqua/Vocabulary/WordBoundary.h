#pragma once

#include <string>
#include <string_view>

namespace sonqua {

// Whether a token's text starts a word: its first character is the word-boundary mark U+2581 or
// a space.
bool isWordBoundary(std::string_view token);

// The token's text without that first character when it starts a word; otherwise unchanged.
std::string stripWordBoundaryPrefix(std::string_view token);

} // namespace sonqua
