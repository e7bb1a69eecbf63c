#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Platform/Text/RegularExpression.h"
#include "Sonqua/Shared/BPE/BpeMergeRanks.h"

namespace sonqua {

// The multilingual Chatterbox engine's text tokens: graphemes (not phonemes) under a language tag,
// spaces as a "[SPACE]" token, bracketed added tokens cut out, the rest split into word and
// punctuation runs and merged over Unicode scalars. Immutable once loaded, so any number of syntheses
// may encode at once.
class ChatterboxTokenizer {
public:
    struct AddedToken {
        std::string content;
        int id = 0;
    };

    // Reads the tokenizer JSON. Throws ChatterboxError malformedAsset for a file without model.vocab or
    // with a non-integer id or a malformed added token; platform::FileError and the JSON parser's error
    // unchanged. Added tokens with empty content are skipped: they would match without moving on.
    explicit ChatterboxTokenizer(const std::filesystem::path& tokenizerJson);

    // Every vocabulary id, then every added-token id, then the unknown id must be a row of a text
    // embedding table of `embeddingRows` rows; malformedAsset names the first that is not.
    void validate(std::size_t embeddingRows) const;

    // "[" + the code + "]" + the text, lower-cased (so a literal "[SPACE]" is no space token) and in
    // NFKD, spaces written "[SPACE]", split at added tokens, the rest into word and punctuation runs,
    // each merged. Never fails: unknown symbols become unkId().
    std::vector<int> encode(std::string_view text, std::string_view languageId) const;

    // The punctuation the engine expects: a fixed sentence for empty text, the first letter
    // capitalised, white space collapsed, dashes, ellipses, colons, semicolons and curly quotes made
    // plain, and a full stop appended unless the text ends a sentence already.
    static std::string puncNorm(std::string_view text);

    // By token, in the file's order of keys (the order validation reports in).
    const std::vector<std::pair<std::string, int>>& vocab() const { return vocab_; }
    // Longest content first; equal lengths in file order.
    const std::vector<AddedToken>& addedTokens() const { return addedTokens_; }
    int unkId() const { return unkId_; }

private:
    std::vector<int> encodePiece(std::string_view piece) const;
    int idOf(const std::string& symbol) const;

    std::vector<std::pair<std::string, int>> vocab_;
    std::map<std::string, int, std::less<>> vocabIds_;
    std::vector<AddedToken> addedTokens_;
    // Each added token's content as user-perceived characters, in the same order.
    std::vector<std::vector<std::string>> addedTokenCharacters_;
    BpeMergeRanks mergeRanks_;
    int unkId_ = 1;
    platform::RegularExpression splitRegex_;
};

} // namespace sonqua
