/*
 * Joins the tokenizer and the word list, both read from one folder at construction, with the kana
 * conversion, and turns text without a usable result into an error. The loaded data is used
 * through const methods.
 */
#include "Sonqua/G2P/Japanese/JapaneseG2P.h"

#include <memory>

#include "Platform/Foundation/Error.h"
#include "Platform/Foundation/MappedFile.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/G2P/Japanese/JapaneseCutlet.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {

namespace {

// Checks the encoding before splitting into lines, so a damaged list fails at load time.
JapaneseWordSet readWordList(const std::filesystem::path& file) {
    const platform::MappedFile data(file);
    if (!platform::isValidUtf8(data.bytes())) {
        throw platform::FileError("cannot read " + file.string() + ": the file is not UTF-8 text");
    }
    return JapaneseWordSet::fromLines(data.bytes());
}

} // namespace

// An exception from either initializer means no object exists, so the methods need no check for
// missing data.
JapaneseG2P::JapaneseG2P(const std::filesystem::path& directory)
    : tokenizer_(std::make_shared<const JapaneseMecabDictionary>(directory)),
      dictionaryWords_(readWordList(directory / "ja_words.txt")) {}

std::string JapaneseG2P::phonemize(std::string_view text) const {
    const std::string_view trimmed = platform::trimmingWhitespace(text);
    if (trimmed.empty()) {
        throw KokoroAneError::inputProcessingFailed("Japanese G2P received empty text.");
    }
    std::string phonemes = JapaneseCutlet::phonemize(trimmed, tokenizer_, dictionaryWords_);
    // Non-blank text can still end up empty, for instance when it consists of unknown non-ASCII
    // words that are neither kana nor symbols.
    if (phonemes.empty()) {
        throw KokoroAneError::inputProcessingFailed("Japanese G2P produced no phonemes for '" +
                                                    std::string(text) + "'.");
    }
    return phonemes;
}

// Applies the same normalisation as phonemize but neither trims nor rejects empty text.
std::vector<JapaneseTokenizer::Word> JapaneseG2P::tokens(std::string_view text) const {
    return tokenizer_.tokenize(JapaneseCutlet::normalize(text));
}

} // namespace sonqua
