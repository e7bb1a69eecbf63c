#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonqua::PieceText {

// Trims Unicode space separators (general category Zs) and the tab from both ends; line
// breaks stay.
std::string_view trimmingSpaces(std::string_view text);
// Every word-boundary mark U+2581 replaced by one space.
std::string replacingWordBoundaries(std::string_view piece);
// Every word-boundary mark U+2581 removed.
std::string removingWordBoundaries(std::string_view piece);
// For a piece that starts a word (its first character, a grapheme cluster, is exactly the
// word-boundary mark or a space): the rest after that character. Nothing for other pieces.
std::optional<std::string_view> afterWordStart(std::string_view piece);

} // namespace sonqua::PieceText
