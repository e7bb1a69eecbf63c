#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/TTS/LuxTTS/LuxTtsLexicon.h"

namespace sonqua {

// Pronunciations for the words the lexicon lacks, built from what it has. A view of the lexicon: it
// must outlive the view.
class LuxTtsMissingWords {
public:
    explicit LuxTtsMissingWords(const LuxTtsLexicon& lexicon) : lexicon_(lexicon) {}

    // A pronunciation for a word the lexicon lacks: a plural or possessive of a known stem, known
    // pieces of a camel-case word, or else its letters spelled. Never fails.
    std::string oovPron(std::string_view word) const;
    // The names of the word's letters, the last with primary stress and the others with secondary; an
    // empty string when it has no letters.
    std::string spellLetters(std::string_view word) const;
    // `pronunciation` with `mark` as its only stress mark, placed before its first vowel (in front when
    // it has none).
    static std::string letterNameWithStress(std::string_view pronunciation, std::string_view mark);
    // "iPhone" gives "i" and "Phone", "HTMLParser" gives "HTML" and "Parser", "a1b" gives "a" and "1b".
    static std::vector<std::string> camelParts(std::string_view word);
    // The pronunciation with the sound of a plural "s" after it: "ɪz" after a sibilant, "s" after another
    // voiceless sound, else "z"; an empty one stays empty.
    static std::string suffixS(std::string_view pronunciation);

private:
    const LuxTtsLexicon& lexicon_;
};

} // namespace sonqua
