#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/TTS/Shared/LexiconAssetCache.h"

namespace sonqua {

// English text to one phoneme string of the StyleTTS2 alphabet, for StyleTTS2 and Murrel: the text is
// normalized and split into words and punctuation; each word is read from the lexicon (letter-name
// overrides and short initialisms spelt out), else asked of the fallback, else passed on as its letters.
// The lexicon's diphthong shorthand (A I O W Y) is expanded. Immutable; copies share the maps.
class StyleTTS2Phonemizer {
public:
    using Lexicon = LexiconAssetCache::Lexicon;
    // A word as written to its phoneme tokens; nothing (or no token) when it has none. May throw.
    using Fallback = std::function<std::optional<std::vector<std::string>>(const std::string& word)>;

    // `caseSensitiveWordToPhonemes` names the letters under one-letter keys for spelling words out.
    // Without a fallback the process-wide G2PModel answers.
    StyleTTS2Phonemizer(Lexicon wordToPhonemes, Lexicon caseSensitiveWordToPhonemes, Fallback fallback = {});

    // "" for blank text. Errors of the fallback are logged and the word passed on as written. Throws
    // StyleTTS2Error phonemizationFailed when no word resolves and there is no punctuation.
    std::string phonemize(std::string_view text) const;
    // phonemize's result as token ids, the pad first.
    std::vector<std::int32_t> encode(std::string_view text) const;

    // Each shorthand capital replaced by its two IPA letters; everything else copied.
    static std::string expandMisakiShorthand(std::string_view phonemes);

private:
    std::optional<std::string> lookupLexicon(const std::string& word) const;
    std::optional<std::string> spellAsLetterNames(std::string_view word) const;

    AppLogger logger_;
    std::shared_ptr<const Lexicon> wordToPhonemes_;
    std::shared_ptr<const Lexicon> caseSensitiveWordToPhonemes_;
    Fallback fallback_;
};

} // namespace sonqua
