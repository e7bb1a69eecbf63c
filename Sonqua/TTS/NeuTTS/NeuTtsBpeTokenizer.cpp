/*
 * Loads a tokenizer.json into lookup tables and turns text into token ids with them. The path
 * constructor calls readRoot, which checks the size and shape of the JSON, and passes the root to
 * the private constructor, which indexes model, vocab and merges on the strength of those checks.
 * encode sends each match of the split pattern through the byte table, bpe and the vocabulary.
 * tokenId instead looks up one whole token by its name, which is the way to reach added tokens.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsBpeTokenizer.h"

#include <filesystem>
#include <string>
#include <system_error>
#include <utility>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/JSONFields.h"
#include "Sonqua/Shared/BPE/Gpt2ByteTable.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsTokenizerError.h"

namespace sonqua {

namespace {

// Far above any real tokenizer.json (about 10 MB); a bigger file is not read into memory.
constexpr std::uintmax_t maxTokenizerFileBytes = std::uintmax_t{128} << 20;

nlohmann::json readRoot(const std::filesystem::path& path) {
    // A size that cannot be determined is not an error here: the read goes ahead and receives the
    // same limit.
    std::error_code sizeError;
    const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
    if (!sizeError && size > maxTokenizerFileBytes) {
        throw NeuTtsTokenizerError::malformedTokenizerJson(
            path.string() + " is " + std::to_string(size) + " bytes, more than the " +
            std::to_string(maxTokenizerFileBytes) + " allowed");
    }
    nlohmann::json root = nlohmann::json::parse(platform::readFile(path, maxTokenizerFileBytes));
    if (!root.is_object()) {
        throw NeuTtsTokenizerError::malformedTokenizerJson("root is not an object");
    }
    const auto model = root.find("model");
    // contains has to run before the indexing, because [] on this mutable value would insert a
    // null for a missing key instead of reporting it.
    if (model == root.end() || !model->is_object() || !model->contains("vocab") ||
        !(*model)["vocab"].is_object()) {
        throw NeuTtsTokenizerError::malformedTokenizerJson("missing model.vocab");
    }
    if (!model->contains("merges") || !(*model)["merges"].is_array()) {
        throw NeuTtsTokenizerError::malformedTokenizerJson("missing model.merges");
    }
    return root;
}

// Ids are 32-bit model inputs: anything else is not a usable id.
std::optional<std::int32_t> idOf(const nlohmann::json& value) {
    return platform::jsonInteger<std::int32_t>(value);
}

std::unordered_map<std::string, std::int32_t> readVocab(const nlohmann::json& vocab) {
    std::unordered_map<std::string, std::int32_t> result;
    for (const auto& [token, value] : vocab.items()) {
        // An entry with an unusable id is left out and loading goes on, so encode later drops that
        // symbol.
        if (const std::optional<std::int32_t> id = idOf(value)) {
            result[token] = *id;
        }
    }
    return result;
}

std::unordered_map<std::string, std::int32_t> readAddedTokens(const nlohmann::json& root) {
    std::unordered_map<std::string, std::int32_t> result;
    const auto added = root.find("added_tokens");
    // The list is optional: without it the map is empty and tokenId relies on the vocabulary
    // alone.
    if (added == root.end() || !added->is_array()) {
        return result;
    }
    for (const nlohmann::json& entry : *added) {
        if (!entry.is_object()) {
            continue;
        }
        const auto content = entry.find("content");
        const auto id = entry.find("id");
        if (content == entry.end() || !content->is_string() || id == entry.end()) {
            continue;
        }
        if (const std::optional<std::int32_t> value = idOf(*id)) {
            // When two entries have the same content, the later id replaces the earlier one.
            result[content->get<std::string>()] = *value;
        }
    }
    return result;
}

std::string splitPattern(const nlohmann::json& root) {
    const std::optional<std::string> pattern = NeuTtsBpeTokenizer::extractSplitPattern(root);
    return pattern ? *pattern : std::string(NeuTtsBpeTokenizer::defaultSplitPattern);
}

// Accepts only a Split whose pattern is an object with a string under "Regex". {"type": "Split",
// "pattern": {"Regex": "\\s+"}} gives \s+, while a pattern holding only another key, such as
// "String", gives nothing.
std::optional<std::string> patternOf(const nlohmann::json& preTokenizer) {
    if (!preTokenizer.is_object()) {
        return std::nullopt;
    }
    const auto type = preTokenizer.find("type");
    const auto pattern = preTokenizer.find("pattern");
    if (type == preTokenizer.end() || *type != "Split" || pattern == preTokenizer.end() ||
        !pattern->is_object()) {
        return std::nullopt;
    }
    const auto regex = pattern->find("Regex");
    if (regex == pattern->end() || !regex->is_string()) {
        return std::nullopt;
    }
    return regex->get<std::string>();
}

} // namespace

NeuTtsBpeTokenizer::NeuTtsBpeTokenizer(const std::filesystem::path& tokenizerJson)
    : NeuTtsBpeTokenizer(readRoot(tokenizerJson)) {}

// Indexing a const JSON object with a missing key is undefined, so the root must already have
// passed readRoot.
NeuTtsBpeTokenizer::NeuTtsBpeTokenizer(const nlohmann::json& root)
    : vocab_(readVocab(root["model"]["vocab"])), addedTokens_(readAddedTokens(root)),
      mergeRanks_(BpeMergeRanks::fromJsonArray(root["model"]["merges"])), splitRegex_(splitPattern(root)) {}

std::optional<std::string> NeuTtsBpeTokenizer::extractSplitPattern(const nlohmann::json& root) {
    const auto preTokenizer = root.find("pre_tokenizer");
    if (preTokenizer == root.end() || !preTokenizer->is_object()) {
        return std::nullopt;
    }
    // The pre-tokenizer itself is tried before its list. For a list of a ByteLevel entry followed
    // by a Split, the loop below skips the first and returns the pattern of the second.
    if (std::optional<std::string> pattern = patternOf(*preTokenizer)) {
        return pattern;
    }
    const auto sequence = preTokenizer->find("pretokenizers");
    if (sequence == preTokenizer->end() || !sequence->is_array()) {
        return std::nullopt;
    }
    for (const nlohmann::json& entry : *sequence) {
        if (std::optional<std::string> pattern = patternOf(entry)) {
            return pattern;
        }
    }
    return std::nullopt;
}

std::optional<std::int32_t> NeuTtsBpeTokenizer::tokenId(std::string_view token) const {
    // The maps are keyed and hashed by std::string, so the view is copied into one for the
    // lookups.
    const std::string key(token);
    if (const auto added = addedTokens_.find(key); added != addedTokens_.end()) {
        return added->second;
    }
    if (const auto entry = vocab_.find(key); entry != vocab_.end()) {
        return entry->second;
    }
    return std::nullopt;
}

// Ids come out in text order, and merges never cross from one match to the next. With the default
// pattern "Room 12" splits into "Room", " ", "1" and "2", since \p{N} takes one digit at a time.
std::vector<std::int32_t> NeuTtsBpeTokenizer::encode(std::string_view text) const {
    std::vector<std::int32_t> ids;
    std::vector<std::string> symbols;
    for (const platform::RegexMatch& match : splitRegex_.matches(text)) {
        // appendSymbols adds to the buffer, so without the clear each piece would start with the
        // symbols of the one before. bpe takes its argument by value and leaves the buffer
        // reusable.
        symbols.clear();
        Gpt2ByteTable::shared().appendSymbols(match.matched, symbols);
        for (const std::string& symbol : bpe(symbols)) {
            // A missing symbol is skipped without an error, so the result can be shorter than the
            // merged symbols, or empty.
            if (const auto entry = vocab_.find(symbol); entry != vocab_.end()) {
                ids.push_back(entry->second);
            }
        }
    }
    return ids;
}

std::vector<std::string> NeuTtsBpeTokenizer::bpe(std::vector<std::string> symbols) const {
    return mergeRanks_.merge(std::move(symbols));
}

} // namespace sonqua
