#pragma once

#include "Sonqua/G2P/French/FrenchWordPronunciation.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace sonqua {
class KokoroAneLexicon;
}

// The French sentence pipeline: tokens, the pronunciation of every word, liaison, and one phoneme
// string with one space between words and punctuation copied through.
namespace sonqua::FrenchPhonology {

// The fixed citation overrides first (raw), then the lexicon (with the word's h-aspiré flag).
std::optional<Pronunciation> lookup(const std::string& word, const KokoroAneLexicon& lexicon);

// Pure apart from what the two callbacks do; never fails.
std::string phonemize(std::string_view text, const std::function<bool(const std::string&)>& isLexiconEntry,
                      const Lookup& lookup);

} // namespace sonqua::FrenchPhonology
