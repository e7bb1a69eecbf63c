#pragma once

#include <filesystem>
#include <optional>
#include <span>
#include <string>

#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// The subword vocabulary that comes with a streaming model set: a JSON object whose keys are decimal
// token ids and whose values are the pieces. Immutable once built, so any thread may read it.
class Tokenizer {
public:
    // Keys that are not decimal ids, or whose id lies outside 0 to VocabularyFile::maxTokenId, are
    // skipped. Throws
    // platform::FileError when the file cannot be read or is larger than a vocabulary can be, and
    // ASRError.processingFailed naming the file when it is not a JSON object of text pieces.
    explicit Tokenizer(const std::filesystem::path& vocabPath);

    const Vocabulary& vocabulary() const { return idToToken_; }

    // The pieces of the known ids in order, every U+2581 a space, spaces and tabs trimmed at both
    // ends; ids without a piece add nothing.
    std::string decode(std::span<const int> ids) const;
    // The piece exactly as the file holds it, word marks included.
    std::optional<std::string> piece(int id) const;
    // The same as piece, under the name the recognizers' token lists use.
    std::optional<std::string> rawToken(int id) const { return piece(id); }

private:
    Vocabulary idToToken_;
};

} // namespace sonqua
