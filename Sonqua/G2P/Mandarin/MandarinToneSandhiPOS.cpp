/*
 * Validates the word ranges, then rewrites tones in place in two passes: bu and yi by their
 * successor, then third tones inside words and across word boundaries. The first pass writes only
 * tones 2 and 4, so it creates no new third tones for the second.
 */
#include "Sonqua/G2P/Mandarin/MandarinToneSandhiPOS.h"

#include <optional>
#include <stdexcept>

namespace sonqua {

namespace {

using Syllable = MandarinPinyinNormalizer::Syllable;
using WordRange = MandarinToneSandhiPOS::WordRange;

// Runs before any tone is touched, so a throw leaves the syllables unchanged. Empty, overlapping
// or incomplete ranges are accepted, and the passes must cope with them.
void requireWellFormedWords(std::size_t syllableCount, const std::vector<WordRange>& words,
                            const std::vector<std::string>& tags) {
    if (words.empty()) {
        throw std::invalid_argument("MandarinToneSandhiPOS needs at least one word");
    }
    if (words.size() != tags.size()) {
        throw std::invalid_argument("MandarinToneSandhiPOS needs one tag per word");
    }
    for (const WordRange& word : words) {
        if (word.begin > word.end || word.end > syllableCount) {
            throw std::invalid_argument("MandarinToneSandhiPOS word range is outside the syllables");
        }
    }
}

void applyBuYiSandhi(std::vector<Syllable>& syllables, const std::vector<WordRange>& words,
                     const std::vector<std::string>& tags) {
    // The word each syllable belongs to; a later word wins where ranges overlap.
    std::vector<std::optional<std::size_t>> wordOf(syllables.size());
    // A syllable that no word covers keeps an empty entry and so never counts as a standalone
    // numeral.
    for (std::size_t w = 0; w < words.size(); ++w) {
        for (std::size_t i = words[w].begin; i < words[w].end; ++i) {
            wordOf[i] = w;
        }
    }
    for (std::size_t i = 0; i + 1 < syllables.size(); ++i) {
        Syllable& current = syllables[i];
        // Read before the successor is itself rewritten: in yi1 bu4 shi4, yi sees tone 4 and
        // becomes yi2, and only then does bu become bu2.
        const int nextTone = syllables[i + 1].tone;
        if (current.base == "bu" && current.tone == 4 && nextTone == 4) {
            // Compares bases without tones; `i > 0` guards the access to the syllable before.
            const bool questionForm = i > 0 && syllables[i - 1].base == syllables[i + 1].base;
            if (!questionForm) {
                current.tone = 2;
            }
        } else if (current.base == "yi" && current.tone == 1) {
            const std::optional<std::size_t> word = wordOf[i];
            // A longer word tagged "m" does not qualify, so a yi inside it still changes.
            const bool standaloneNumeral =
                word && words[*word].end - words[*word].begin == 1 && tags[*word] == "m";
            if (standaloneNumeral) {
                continue;
            }
            if (nextTone >= 1 && nextTone <= 3) {
                current.tone = 4;
            } else if (nextTone == 4) {
                current.tone = 2;
            }
        }
    }
}

// Grouping affects the result: three third tones as one word become 2 2 3, but split as one plus
// two they become 3 2 3, since the second word has already changed when the boundary is compared.
void applyThirdToneSandhi(std::vector<Syllable>& syllables, const std::vector<WordRange>& words) {
    for (const WordRange& word : words) {
        for (std::size_t i = word.begin; i + 1 < word.end; ++i) {
            if (syllables[i].tone == 3 && syllables[i + 1].tone == 3) {
                syllables[i].tone = 2;
            }
        }
    }
    // In list order, so that a change at one boundary counts at the next.
    for (std::size_t w = 0; w + 1 < words.size(); ++w) {
        const WordRange& left = words[w];
        const WordRange& right = words[w + 1];
        // An empty word has no first or last syllable, and `left.end - 1` could wrap below zero.
        // The words on either side of it are not compared with each other.
        if (left.begin == left.end || right.begin == right.end) {
            continue;
        }
        if (syllables[left.end - 1].tone == 3 && syllables[right.begin].tone == 3) {
            syllables[left.end - 1].tone = 2;
        }
    }
}

} // namespace

void MandarinToneSandhiPOS::apply(std::vector<Syllable>& syllables, const std::vector<WordRange>& words,
                                  const std::vector<std::string>& tags) {
    if (syllables.size() <= 1) {
        return;
    }
    requireWellFormedWords(syllables.size(), words, tags);
    applyBuYiSandhi(syllables, words, tags);
    applyThirdToneSandhi(syllables, words);
}

} // namespace sonqua
