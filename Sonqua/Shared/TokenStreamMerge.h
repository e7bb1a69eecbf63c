#pragma once

#include <cstddef>
#include <vector>

namespace sonqua {

// Joins the token ids of two overlapping windows. The longest run of ids common to the last
// `windowTokens` of `prefix` and the first `windowTokens` of `suffix` marks the overlap: when it is at
// least `minMatch` long, `suffix` continues after the run; otherwise all of it follows `prefix`. Among
// runs of equal length the one ending first in the prefix's tail (then in the suffix's head) counts.
std::vector<int> mergeTokenStreams(const std::vector<int>& prefix, const std::vector<int>& suffix,
                                   std::size_t windowTokens, std::size_t minMatch);

} // namespace sonqua
