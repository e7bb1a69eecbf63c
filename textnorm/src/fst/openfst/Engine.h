#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "textnorm/src/fst/openfst/Grammar.h"

namespace textnorm::fst::engine {

// Runs a text through a grammar and returns the output of its best path (see BestPath.h),
// with ill-formed UTF-8 in it replaced by U+FFFD. Nothing when the grammar accepts no path
// for the text, when the best path writes nothing, or when a transducer operation fails.
// The grammar is only read, so any number of threads may apply one grammar at once.
std::optional<std::string> apply(const Grammar& grammar, std::string_view text);

} // namespace textnorm::fst::engine
