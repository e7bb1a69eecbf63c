#pragma once

#include <string_view>

#include "textnorm/src/fst/openfst/Grammar.h"

namespace textnorm::testing {

// A grammar of the test build's embedded table (textnorm/test-grammars), loaded once.
const fst::Grammar& testGrammar(std::string_view storedName);

} // namespace textnorm::testing
