#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Platform/Text/RegularExpression.h"
#include "Sonqua/Shared/BPE/BpeMergeRanks.h"

namespace sonqua {

// The Chatterbox Nano engine's byte-level BPE tokenizer in the GPT-2 manner: added tokens cut out
// anywhere, the rest split by GPT-2's pre-tokenizer pattern, each piece's bytes merged as byte
// characters. Immutable once loaded, so any number of syntheses may encode at once.
class ChatterboxNanoTokenizer {
public:
    struct AddedToken {
        std::string content;
        int id = 0;
    };

    // Reads vocab.json, merges.txt and added_tokens.json. Throws ChatterboxError malformedAsset
    // "<file>: not an object" or "<file>: non-integer id for '<key>'" (the first in file order);
    // file, JSON and pattern errors unchanged. Added tokens with empty content are skipped: they would
    // match without moving on.
    ChatterboxNanoTokenizer(const std::filesystem::path& vocabFile, const std::filesystem::path& mergesFile,
                            const std::filesystem::path& addedTokensFile);

    // Every vocabulary id, then every added-token id, must be a row of a text embedding table of
    // `embeddingRows` rows.
    void validate(std::size_t embeddingRows) const;

    // Ids in text order; pieces the vocabulary lacks are dropped. Never fails.
    std::vector<int> encode(std::string_view text) const;

    // A fixed sentence for empty text; otherwise the first letter capitalised, white space collapsed,
    // ellipses, colons, dashes and curly quotes made plain, and a full stop appended unless the text
    // is empty or ends a sentence already.
    static std::string puncNorm(std::string_view text);

    // Longest content first; equal lengths in file order.
    const std::vector<AddedToken>& addedTokens() const { return addedTokens_; }

private:
    void encodeText(std::string_view text, std::vector<int>& ids) const;

    std::vector<std::pair<std::string, int>> vocab_;
    std::unordered_map<std::string, int> vocabIds_;
    std::vector<AddedToken> addedTokens_;
    std::vector<std::vector<std::string>> addedTokenCharacters_;
    BpeMergeRanks mergeRanks_;
    platform::RegularExpression splitRegex_;
};

} // namespace sonqua
