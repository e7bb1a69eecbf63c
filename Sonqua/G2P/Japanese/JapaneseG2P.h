#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/G2P/Japanese/JapaneseTokenizer.h"
#include "Sonqua/G2P/Japanese/JapaneseWordSet.h"

namespace sonqua {

// The Japanese front end of the Kokoro voices: text to phonemes through a lattice tokenizer over a
// MeCab dictionary and the word list "ja_words.txt" of its asset folder. Immutable once built, so
// any thread may call it.
class JapaneseG2P {
public:
    // Loads "sys.dic", "unk.dic", "char.bin", "matrix.bin" (JapaneseMecabDictionary's errors) and
    // "ja_words.txt" (platform::FileError when it cannot be read or is not UTF-8 text). Nothing is
    // kept of a failed load.
    explicit JapaneseG2P(const std::filesystem::path& directory);

    // KokoroAneError (inputProcessingFailed): "Japanese G2P received empty text." for text of only
    // white space, "Japanese G2P produced no phonemes for '<text as passed>'." when nothing in it can
    // be read.
    std::string phonemize(std::string_view text) const;
    // The tokenizer's words of the normalised text.
    std::vector<JapaneseTokenizer::Word> tokens(std::string_view text) const;

    const JapaneseTokenizer& tokenizer() const { return tokenizer_; }
    const JapaneseWordSet& dictionaryWords() const { return dictionaryWords_; }

private:
    JapaneseTokenizer tokenizer_;
    JapaneseWordSet dictionaryWords_;
};

} // namespace sonqua
