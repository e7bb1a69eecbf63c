#pragma once

#include <string>
#include <string_view>
#include <vector>

// Splitting at and joining with a separator, as the speech front end's word and phoneme rules do.
namespace sonqua::TextPieces {

// The pieces between the separators, empty ones dropped: runs of separators count as one and none
// at either end gives an empty piece. The pieces are views into `text`.
std::vector<std::string_view> nonEmptyPieces(std::string_view text, char separator);

// The pieces with `separator` between each two.
std::string joined(const std::vector<std::string>& pieces, std::string_view separator);
std::string joined(const std::vector<std::string_view>& pieces, std::string_view separator);

} // namespace sonqua::TextPieces
