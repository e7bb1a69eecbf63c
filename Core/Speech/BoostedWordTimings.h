#pragma once

#include <optional>
#include <string_view>
#include <vector>

#include "Core/Model/Word.h"

namespace tamsel {

// Carries the recognized words' times over to a text the vocabulary booster rewrote: unchanged words
// keep their times, each run of replaced words shares its time span evenly among the words that
// replace it.
struct BoostedWordTimings {
    // Nothing when the text has no words, nothing changed, or a change only adds or only drops words.
    static std::optional<std::vector<Word>> align(const std::vector<Word>& words, std::string_view text);
};

} // namespace tamsel
