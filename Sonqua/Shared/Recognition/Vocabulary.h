#pragma once

#include <string>
#include <unordered_map>

namespace sonqua {

// Token id to sentence piece; a piece that begins with U+2581 or a space starts a word.
using Vocabulary = std::unordered_map<int, std::string>;

} // namespace sonqua
