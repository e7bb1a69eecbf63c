#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// User-perceived characters: Unicode extended grapheme clusters (root locale), the
// unit "character" means throughout the system. "e" + U+0301, a flag and an emoji
// with a skin tone are one cluster each.
//
// The clusters are slices of the input, so joining them gives the input back byte
// for byte; an ill-formed UTF-8 sequence counts as one U+FFFD and stays as it was.
std::vector<std::string> graphemes(std::string_view utf8);

std::size_t graphemeCount(std::string_view utf8);

// The first cluster, as a view into `utf8`; empty for empty text.
std::string_view firstGrapheme(std::string_view utf8);

// Calls `visit` with the byte range [begin, end) of each cluster, first to last, until
// it returns false: a walk over long text that keeps no slice of it.
void visitGraphemes(std::string_view utf8,
                    const std::function<bool(std::size_t begin, std::size_t end)>& visit);

} // namespace platform
