#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/TTS/LuxTTS/LuxTtsLexicon.h"

namespace sonqua {

// English text to the phoneme string the LuxTTS tokenizer maps to ids: normalised, cut into tokens and
// clauses, and every word or known phrase given one lexicon form chosen by its context (place in the
// clause, the next word's first sound, a following pause, a stressed word after it, and for homographs
// what the words before it expect). Words the lexicon lacks are built from known pieces or spelled.
//
// Immutable once loaded: one converter serves any number of threads at once.
class LuxTtsG2p {
public:
    // With the lexicon bundled in the package's resource directory; throws what LuxTtsLexicon throws.
    LuxTtsG2p();
    // With the lexicon of these two files; throws what LuxTtsLexicon throws.
    LuxTtsG2p(const std::filesystem::path& lexiconURL, const std::filesystem::path& auxURL);

    const LuxTtsLexicon& lexicon() const { return lexicon_; }

    // The phoneme string of raw text: normalised first. Never fails; text without words gives an empty
    // or punctuation-only string.
    std::string phonemize(std::string_view text) const;
    // The same for text already normalised.
    std::string phonemizeNormalized(std::string_view text) const;

    // The word a token stands for when it steers the homographs after it: lower case with "’" as "'",
    // contractions at their base ("won't" gives "will", "don't" gives "do", "it's" gives "is"); nothing
    // for a lower-case "i", which is not the pronoun.
    static std::optional<std::string> flagWord(std::string_view token);
    // The first character of a pronunciation that is not a stress mark; nothing when it has none.
    static std::optional<std::string> firstPhone(std::string_view pronunciation);

private:
    struct Unit;
    struct Counters;
    struct ClauseItem;

    std::vector<std::string> phonemizeClause(const std::vector<ClauseItem>& items, bool clauseInitial) const;
    std::vector<Unit> clauseUnits(const std::vector<ClauseItem>& items, bool clauseInitial) const;
    void markPausesAndHomographs(const std::vector<ClauseItem>& items, std::vector<Unit>& units) const;
    std::string selectPhrase(const LuxTtsLexicon::PhraseEntry& entry,
                             const std::vector<std::string_view>& tokens, bool atEnd, bool atStart,
                             const std::optional<std::string>& nextFirstPhone, bool nextIsBreak) const;
    std::string selectHyph(const std::vector<std::string>& parts, const std::optional<std::string>& key,
                           bool atEnd, bool atStart, const std::optional<std::string>& nextFirstPhone,
                           bool nextIsBreak, bool stressedAfter) const;
    std::string wordPronunciation(std::string_view word, const std::optional<std::string>& key, bool atEnd,
                                  bool atStart, const std::optional<std::string>& nextFirstPhone,
                                  bool nextIsBreak, bool stressedAfter) const;
    bool isSpelledWhole(std::string_view word) const;

    LuxTtsLexicon lexicon_;
};

} // namespace sonqua
