#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>

#include "Sonqua/ASR/Streaming/Multilingual/NemotronMultilingualDecoded.h"
#include "Sonqua/Shared/Tokenizer.h"

namespace sonqua {

// The multilingual model's vocabulary and the ids of its language-tag tokens ("<en>", "<fr>"…),
// which the model emits among the text and which decoding keeps out of it. Immutable; shared by the
// recognizers of one model set.
class NemotronMultilingualTokenizer {
public:
    // Errors of reading the vocabulary file pass through unchanged (see Tokenizer).
    static std::shared_ptr<NemotronMultilingualTokenizer> load(const std::filesystem::path& vocabPath,
                                                               std::set<std::int64_t> langTagTokenIds);

    NemotronMultilingualTokenizer(Tokenizer base, std::set<std::int64_t> langTagTokenIds);

    const Tokenizer& base() const { return base_; }
    const std::set<std::int64_t>& langTagTokenIds() const { return langTagTokenIds_; }

    // Tag ids stay out of the text; the first tag with a piece names the language ("<en>" gives "en").
    // The other pieces are joined, U+2581 becomes a space, spaces and tabs are trimmed at both ends
    // and runs of spaces collapse to one.
    NemotronMultilingualDecoded decode(std::span<const std::int64_t> ids) const;
    // The piece exactly as stored, word marks included.
    std::optional<std::string> rawToken(std::int64_t id) const;
    // The tag id whose piece is "<" + language + ">" exactly.
    std::optional<std::int64_t> langTagTokenId(std::string_view language) const;

    // "<en>" gives "en"; any text that is not wrapped in angle brackets, or is a lone "<", unchanged.
    static std::string stripAngleBrackets(std::string_view text);

private:
    Tokenizer base_;
    std::set<std::int64_t> langTagTokenIds_;
};

} // namespace sonqua
