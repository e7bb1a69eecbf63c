#pragma once

#include <string>
#include <vector>

#include "Sonqua/Shared/BPE/BpeMerge.h"

namespace tamsel::testing {

// Byte-pair merging done the plain way: after every merge all pairs are scanned again for the lowest
// rank, the leftmost winning ties. Quadratic in the symbol count; the reference the merge in use must
// agree with, and its peer in the benchmarks.
std::vector<std::string> rescanningBpeMerge(std::vector<std::string> symbols,
                                            const sonqua::BpeRankLookup& rankOf);

} // namespace tamsel::testing
