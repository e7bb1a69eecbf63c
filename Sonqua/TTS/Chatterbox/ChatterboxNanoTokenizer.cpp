/*
 * Turns text into the ids that select rows of the text embedding table. The constructor reads the
 * vocabulary, merge ranks and added tokens once; encode then walks the text by user-perceived
 * character, emits added tokens directly and passes the stretches between them to encodeText for
 * byte-level merging. The vocabulary is held twice, as a list in file order for validate and as a
 * map for lookup. puncNorm is a separate step that callers apply before encode.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoTokenizer.h"

#include <algorithm>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/JSONFields.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/BPE/Gpt2ByteTable.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxPunctuation.h"

namespace sonqua {

namespace {

using OrderedJson = nlohmann::ordered_json;

// An optional leading space belongs to the piece after it. The lookahead alternative gives back
// the last space of a run for that purpose, so "a  b" with two spaces splits into "a", " " and "
// b".
constexpr std::string_view gpt2Pattern =
    R"('s|'t|'re|'ve|'m|'ll|'d| ?\p{L}+| ?\p{N}+| ?[^\s\p{L}\p{N}]+|\s+(?!\S)|\s+)";

// A JSON object of text to integer id, in file order.
std::vector<std::pair<std::string, int>> readIdTable(const std::filesystem::path& file) {
    // The ordered JSON type keeps the file's key order, which decides which bad entry is reported
    // first and how added tokens of equal length rank.
    const OrderedJson root = OrderedJson::parse(platform::readFile(file));
    const std::string name = file.filename().string();
    if (!root.is_object()) {
        throw ChatterboxError::malformedAsset(name + ": not an object");
    }
    std::vector<std::pair<std::string, int>> entries;
    for (const auto& [key, value] : root.items()) {
        const std::optional<int> id = platform::jsonInteger<int>(value);
        if (!id) {
            throw ChatterboxError::malformedAsset(name + ": non-integer id for '" + key + "'");
        }
        entries.emplace_back(key, *id);
    }
    return entries;
}

void checkId(int id, std::size_t rows, const std::string& what) {
    // The sign is tested before the cast, so a negative id is caught as such and not as a huge
    // unsigned number.
    if (id < 0 || static_cast<std::size_t>(id) >= rows) {
        throw ChatterboxError::malformedAsset(what + " outside 0..<" + std::to_string(rows));
    }
}

} // namespace

ChatterboxNanoTokenizer::ChatterboxNanoTokenizer(const std::filesystem::path& vocabFile,
                                                 const std::filesystem::path& mergesFile,
                                                 const std::filesystem::path& addedTokensFile)
    : vocab_(readIdTable(vocabFile)), mergeRanks_(BpeMergeRanks::fromLines(platform::readFile(mergesFile))),
      splitRegex_(gpt2Pattern) {
    for (const auto& [token, id] : vocab_) {
        vocabIds_.insert_or_assign(token, id);
    }
    for (auto& [content, id] : readIdTable(addedTokensFile)) {
        if (!content.empty()) {
            addedTokens_.push_back({std::move(content), id});
        }
    }
    // encode takes the first added token that fits, so a longer one must stand before its own
    // prefix: "ab" before "a". Length is counted in the same user-perceived characters that encode
    // compares.
    std::ranges::stable_sort(addedTokens_, [](const AddedToken& first, const AddedToken& second) {
        return platform::graphemeCount(first.content) > platform::graphemeCount(second.content);
    });
    // Filled after the sort because encode uses one index for both vectors; sorting later would
    // pair a token's characters with another token's id.
    for (const AddedToken& token : addedTokens_) {
        addedTokenCharacters_.push_back(platform::graphemes(token.content));
    }
}

// An id past the table would otherwise come to light only in the middle of a synthesis, when its
// embedding row is looked up.
void ChatterboxNanoTokenizer::validate(std::size_t embeddingRows) const {
    for (const auto& [token, id] : vocab_) {
        checkId(id, embeddingRows, "vocab id " + std::to_string(id) + " for '" + token + "'");
    }
    for (const AddedToken& token : addedTokens_) {
        checkId(token.id, embeddingRows,
                "added-token id " + std::to_string(token.id) + " for '" + token.content + "'");
    }
}

std::vector<int> ChatterboxNanoTokenizer::encode(std::string_view text) const {
    std::vector<int> ids;
    const std::vector<std::string> characters = platform::graphemes(text);
    std::string pending;
    std::size_t index = 0;
    while (index < characters.size()) {
        std::optional<std::size_t> matched;
        for (std::size_t token = 0; token < addedTokens_.size() && !matched; ++token) {
            const std::vector<std::string>& content = addedTokenCharacters_[token];
            // The length test must come first, since std::equal is given no end for the text.
            // Whole characters are compared, so a token whose last letter carries a combining mark
            // in the text does not match.
            if (characters.size() - index >= content.size() &&
                std::equal(content.begin(), content.end(), characters.begin() + static_cast<long>(index))) {
                matched = token;
            }
        }
        if (matched) {
            // The waiting text is encoded before the added token's id is pushed, which keeps the
            // ids in text order and stops a merge from reaching across the token.
            encodeText(pending, ids);
            pending.clear();
            ids.push_back(addedTokens_[*matched].id);
            index += addedTokenCharacters_[*matched].size();
        } else {
            pending += characters[index];
            ++index;
        }
    }
    encodeText(pending, ids);
    return ids;
}

void ChatterboxNanoTokenizer::encodeText(std::string_view text, std::vector<int>& ids) const {
    const Gpt2ByteTable& bytes = Gpt2ByteTable::shared();
    // Each match is merged on its own, so no merge joins two pieces. Empty text has no match and
    // adds no ids.
    for (const platform::RegexMatch& match : splitRegex_.matches(text)) {
        std::vector<std::string> symbols;
        bytes.appendSymbols(match.matched, symbols);
        for (const std::string& piece : mergeRanks_.merge(std::move(symbols))) {
            if (const auto found = vocabIds_.find(piece); found != vocabIds_.end()) {
                ids.push_back(found->second);
            }
        }
    }
}

std::string ChatterboxNanoTokenizer::puncNorm(std::string_view text) {
    if (text.empty()) {
        return "You need to add some text for me to talk.";
    }
    // The table order matters: " ," comes after the entries that create commas, so "a : b" becomes
    // "a , b" and then "a, b".
    std::string result = ChatterboxPunctuation::normalize(text, {
                                                                    {"\u2026", ", "},
                                                                    {":", ","},
                                                                    {"\u2014", "-"},
                                                                    {"\u2013", "-"},
                                                                    {" ,", ","},
                                                                    {"\u201C", "\""},
                                                                    {"\u201D", "\""},
                                                                    {"\u2018", "'"},
                                                                    {"\u2019", "'"},
                                                                });
    // Tested on the normalised text: "Hi…" has become "Hi," by now and gets no full stop. Text of
    // white space alone is empty here and stays so.
    if (!result.empty() && !ChatterboxPunctuation::endsWithAnyOf(result, {".", "!", "?", "-", ","})) {
        result += ".";
    }
    return result;
}

} // namespace sonqua
