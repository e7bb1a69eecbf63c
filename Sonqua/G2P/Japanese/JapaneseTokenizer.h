#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/G2P/Japanese/JapaneseMecabDictionary.h"

namespace sonqua {

// Morphological analysis over a MeCab dictionary: the text's cheapest segmentation through a lattice of
// system-lexicon words and unknown-word guesses by character category, with their readings. Holds no
// state between calls, so any thread may call it.
class JapaneseTokenizer {
public:
    struct Word {
        std::string surface;
        // The second and third feature fields; empty for unknown words.
        std::string pron;
        std::string kana;
        // The category of the word's first character.
        std::int64_t charType = 0;
        bool isUnknown = false;

        bool operator==(const Word&) const = default;
    };

    explicit JapaneseTokenizer(std::shared_ptr<const JapaneseMecabDictionary> dictionary);

    // The words in text order. White space separates words and makes none; empty when the text is
    // only white space or no segmentation reaches its end.
    std::vector<Word> tokenize(std::string_view text) const;

    const JapaneseMecabDictionary& dictionary() const { return *dictionary_; }

private:
    std::shared_ptr<const JapaneseMecabDictionary> dictionary_;
};

} // namespace sonqua
