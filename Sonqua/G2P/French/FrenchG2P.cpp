/*
 * Runs the French sentence pipeline twice over the same text: once to find the words without a
 * pronunciation, and again to build the result when the fallback has answered for them. The
 * fallback cache carries the answers from the first run to the second and on to later calls. It is
 * the only state that changes, and the mutex guards each access to it.
 */
#include "Sonqua/G2P/French/FrenchG2P.h"

#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/G2P/French/FrenchPhonology.h"

#include <utility>
#include <vector>

namespace sonqua {

namespace {

// Works by grapheme, so an accented letter counts as one character. A hyphen, apostrophe or digit
// keeps a word away from the fallback.
bool isAllLetters(const std::string& word) {
    for (const auto& character : platform::graphemes(word)) {
        if (!platform::characterIsLetter(character)) {
            return false;
        }
    }
    return true;
}

} // namespace

FrenchG2P::FrenchG2P(KokoroAneLexicon lexicon, Fallback fallback)
    : lexicon_(std::move(lexicon)), fallback_(std::move(fallback)) {}

// No value means the word was not asked yet; an empty string means it was asked without result.
// The string is copied out while the lock is held, since a reference would outlive it.
std::optional<std::string> FrenchG2P::cachedFallback(const std::string& word) const {
    std::lock_guard lock(mutex_);
    auto found = fallbackCache_.find(word);
    if (found == fallbackCache_.end()) {
        return std::nullopt;
    }
    return found->second;
}

std::string FrenchG2P::phonemize(std::string_view text) {
    const auto isLexiconEntry = [this](const std::string& word) { return lexicon_.lookup(word).has_value(); };

    // The first pass only collects the words that neither the overrides nor the lexicon know.
    std::vector<std::string> misses;
    FrenchPhonology::phonemize(text, isLexiconEntry, [&](const std::string& word) {
        auto found = FrenchPhonology::lookup(word, lexicon_);
        if (!found) {
            misses.push_back(word);
        }
        return found;
    });
    for (const auto& word : misses) {
        // A word that occurs twice in the text is listed twice; the cache test skips the second
        // one, as the first answer is stored by then.
        if (cachedFallback(word) || !isAllLetters(word)) {
            continue;
        }
        // The lock is not held while the model runs; a word missed by two calls at once is asked twice.
        std::optional<std::string> answer = fallback_(word);
        std::lock_guard lock(mutex_);
        fallbackCache_[word] = answer.value_or("");
    }

    return FrenchPhonology::phonemize(
        text, isLexiconEntry, [&](const std::string& word) -> std::optional<FrenchPhonology::Pronunciation> {
            if (auto found = FrenchPhonology::lookup(word, lexicon_)) {
                return found;
            }
            auto cached = cachedFallback(word);
            // An empty entry is reported as unknown, just like a word that was not put to the
            // fallback.
            if (cached && !cached->empty()) {
                return FrenchPhonology::RawPronunciation{*cached};
            }
            return std::nullopt;
        });
}

} // namespace sonqua
