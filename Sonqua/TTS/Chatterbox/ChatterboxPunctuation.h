#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sonqua {

// The steps the two Chatterbox tokenizers' punctuation normalisations share.
namespace ChatterboxPunctuation {

// The first character upper-cased when it is a lower-case letter; then runs of white space (any
// character with the White_Space property) made one space, leading and trailing ones dropped; then
// every occurrence of each left side replaced by its right side, in table order; then trailing spaces
// removed.
std::string normalize(std::string_view text,
                      const std::vector<std::pair<std::string_view, std::string_view>>& replacements);

// Whether the text's last user-perceived character is one of `endings`.
bool endsWithAnyOf(std::string_view text, const std::vector<std::string_view>& endings);

} // namespace ChatterboxPunctuation

} // namespace sonqua
