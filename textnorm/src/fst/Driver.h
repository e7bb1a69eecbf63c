#pragma once

#include <string>
#include <string_view>

#include "textnorm/src/fst/openfst/Grammar.h"

namespace textnorm::fst::driver {

// Classify-then-verbalize normalization: the classify grammar rewrites the whole text into
// tagged tokens, each token is verbalized by the first of its serializations the verbalize
// grammar accepts (a token none is accepted for is dropped), the results are joined with the
// separator, spaces are collapsed, the optional post-process grammar runs over the result,
// and the spacing around punctuation is made to follow the input. A text the classify
// grammar does not accept comes back unchanged. Never fails.
std::string normalize(const Grammar& classify, const Grammar& verbalize, const Grammar* post,
                      std::string_view text, std::string_view separator);

} // namespace textnorm::fst::driver
