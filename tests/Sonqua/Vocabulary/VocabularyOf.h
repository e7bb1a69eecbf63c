#pragma once

#include <utility>
#include <vector>

#include "Sonqua/Vocabulary/CustomVocabularyContext.h"

namespace tamsel::testing {

// The terms with the file loaders' default thresholds.
inline sonqua::CustomVocabularyContext vocabularyOf(std::vector<sonqua::CustomVocabularyTerm> terms) {
    return sonqua::CustomVocabularyContext(std::move(terms), 0.5f, -12.0f, 0.52f, 0.54f, 3);
}

} // namespace tamsel::testing
