#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Platform/Text/RegularExpression.h"
#include "Sonqua/Shared/BPE/BpeMergeRanks.h"

namespace sonqua {

// The NeuTTS-2E language model's byte-level BPE over a tokenizer.json: text split by the
// pre-tokenizer's pattern, each piece's bytes turned into printable symbols and merged by rank, the
// merged symbols looked up in the vocabulary. Special tokens are never recognised in the text; the
// prompt inserts them by id. Immutable once built, so any number of threads may encode at once.
class NeuTtsBpeTokenizer {
public:
    // The pattern used when the pre-tokenizer names none.
    static constexpr std::string_view defaultSplitPattern =
        "(?i:'s|'t|'re|'ve|'m|'ll|'d)|[^\\r\\n\\p{L}\\p{N}]?\\p{L}+|\\p{N}| ?[^\\s\\p{L}\\p{N}]+[\\r\\n]*|"
        "\\s*[\\r\\n]+|\\s+(?!\\S)|\\s+";

    // Throws platform::FileError for an unreadable file, the JSON parser's error, NeuTtsTokenizerError
    // for a root that is not an object or lacks model.vocab or model.merges, and platform::Error when
    // the split pattern does not compile. Vocabulary and added-token ids that are not 32-bit integers
    // are skipped.
    explicit NeuTtsBpeTokenizer(const std::filesystem::path& tokenizerJson);

    // An added token first, then the vocabulary.
    std::optional<std::int32_t> tokenId(std::string_view token) const;
    // Text outside every match of the pattern and merged symbols outside the vocabulary give no id.
    std::vector<std::int32_t> encode(std::string_view text) const;
    std::vector<std::string> bpe(std::vector<std::string> symbols) const;

    // The "Regex" of the pre-tokenizer when it is a Split, else of the first Split in its
    // "pretokenizers"; nothing otherwise.
    static std::optional<std::string> extractSplitPattern(const nlohmann::json& root);

private:
    explicit NeuTtsBpeTokenizer(const nlohmann::json& root);

    std::unordered_map<std::string, std::int32_t> vocab_;
    std::unordered_map<std::string, std::int32_t> addedTokens_;
    BpeMergeRanks mergeRanks_;
    platform::RegularExpression splitRegex_;
};

} // namespace sonqua
