/*
 * Loads a BPE vocabulary, merge rules and added tokens from tokenizer.json and turns text into
 * token ids. Pieces, merge sides and added contents are brought to NFC while loading, so that
 * encoding can look them up by plain string equality. Encoding lower-cases and normalizes the
 * text, marks word boundaries, splits it into graphemes, has them merged by rule rank and maps
 * each resulting symbol to an id. Lookups try added tokens before the vocabulary and fall back to
 * the unknown id.
 */
#include "Sonqua/Vocabulary/BpeTokenizer.h"

#include <algorithm>
#include <functional>
#include <optional>
#include <system_error>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/JSONFields.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/Shared/ASRConstants.h"
#include "Sonqua/Shared/BPE/BpeMerge.h"

namespace sonqua {

namespace {

using TokenizerJson = nlohmann::json;
using MergeRule = std::pair<std::string, std::string>;

constexpr std::string_view unknownPiece = "<unk>";

// std::string compares bytes, so without this step a composed and a decomposed "é" would be
// different keys.
std::string canonicalPiece(std::string_view piece) {
    return platform::normalized(piece, platform::NormalizationForm::nfc);
}

// The model's "type" must be "BPE".
void checkBpeModelType(const TokenizerJson& model) {
    const auto type = model.find("type");
    // A missing or non-string type is reported as a missing field, a different type as
    // unsupported.
    if (type == model.end() || !type->is_string()) {
        throw BpeTokenizer::Error::missingField("model.type");
    }
    if (type->get<std::string>() != "BPE") {
        throw BpeTokenizer::Error::unsupportedTokenizerType(type->get<std::string>());
    }
}

std::unordered_map<std::string, int> bpeVocab(const TokenizerJson& model) {
    const auto vocab = model.find("vocab");
    if (vocab == model.end() || !vocab->is_object()) {
        throw BpeTokenizer::Error::missingField("model.vocab");
    }
    std::unordered_map<std::string, int> pieces;
    for (const auto& [piece, value] : vocab->items()) {
        const std::optional<int> id = platform::jsonInteger<int>(value);
        if (!id) {
            // One entry without an integer id fails the whole load; passing over it would make its
            // piece encode as unknown.
            throw BpeTokenizer::Error::missingField("model.vocab");
        }
        // Keys that become equal under NFC share one slot, and the one visited last wins.
        // nlohmann::json keeps objects sorted by key, so that is not the order of the file.
        pieces[canonicalPiece(piece)] = *id;
    }
    return pieces;
}

// "left right" with leading spaces skipped; everything after the first space that follows the
// left side, further spaces included, is the right side. Nothing unless both sides are there.
std::optional<MergeRule> mergeRule(std::string_view text) {
    // "  a b c" gives the left side "a" and the right side "b c".
    const std::size_t start = text.find_first_not_of(' ');
    if (start == std::string_view::npos) {
        return std::nullopt;
    }
    const std::size_t space = text.find(' ', start);
    // The second test refuses "a ", whose right side would be empty.
    if (space == std::string_view::npos || space + 1 == text.size()) {
        return std::nullopt;
    }
    return MergeRule{canonicalPiece(text.substr(start, space - start)),
                     canonicalPiece(text.substr(space + 1))};
}

// The older layout of one "left right" string per rule; the newer one of two-element arrays is
// not read.
std::vector<MergeRule> bpeMerges(const TokenizerJson& model) {
    const auto merges = model.find("merges");
    if (merges == model.end() || !merges->is_array()) {
        throw BpeTokenizer::Error::missingField("model.merges");
    }
    std::vector<MergeRule> rules;
    for (const TokenizerJson& merge : *merges) {
        if (!merge.is_string()) {
            throw BpeTokenizer::Error::missingField("model.merges");
        }
        // A string that does not split is passed over, while an element that is not a string fails
        // the load. Ranks are later taken from positions in this result, so a rule passed over
        // uses up no rank.
        if (std::optional<MergeRule> rule = mergeRule(merge.get<std::string>())) {
            rules.push_back(std::move(*rule));
        }
    }
    return rules;
}

// Only an array made wholly of objects counts; within it, objects without a string "content" and
// an integer "id" are passed over, and a later entry wins over an earlier one with its content.
std::unordered_map<std::string, int> bpeAddedTokens(const TokenizerJson& root) {
    std::unordered_map<std::string, int> tokens;
    const auto added = root.find("added_tokens");
    // Added tokens are optional: a missing or wrongly shaped list gives an empty map, where the
    // vocabulary and the merges would throw.
    if (added == root.end() || !added->is_array() ||
        !std::ranges::all_of(*added, [](const TokenizerJson& entry) { return entry.is_object(); })) {
        return tokens;
    }
    for (const TokenizerJson& entry : *added) {
        const auto content = entry.find("content");
        const auto id = entry.find("id");
        if (content == entry.end() || !content->is_string() || id == entry.end()) {
            continue;
        }
        if (const std::optional<int> value = platform::jsonInteger<int>(*id)) {
            tokens[canonicalPiece(content->get<std::string>())] = *value;
        }
    }
    return tokens;
}

std::string replacingSpacesWithWordBoundaries(std::string_view text) {
    std::string replaced;
    replaced.reserve(text.size());
    // Going byte by byte is enough, because the space byte cannot occur inside a multi-byte UTF-8
    // sequence.
    for (char byte : text) {
        if (byte == ' ') {
            replaced += ASRConstants::sentencePieceWordBoundary;
        } else {
            replaced += byte;
        }
    }
    return replaced;
}

} // namespace

BpeTokenizer::Error BpeTokenizer::Error::fileNotFound(const std::filesystem::path& file) {
    return {Case::fileNotFound, "tokenizer.json not found at " + file.string()};
}

BpeTokenizer::Error BpeTokenizer::Error::invalidJSON(const std::string& text) {
    return {Case::invalidJSON, "Invalid JSON: " + text};
}

BpeTokenizer::Error BpeTokenizer::Error::missingField(const std::string& name) {
    return {Case::missingField, "Missing required field: " + name};
}

BpeTokenizer::Error BpeTokenizer::Error::unsupportedTokenizerType(const std::string& name) {
    return {Case::unsupportedTokenizerType,
            "Unsupported tokenizer type: " + name + ". Only 'BPE' is supported."};
}

// The second hash is mixed with shifted copies of the first, so the order of the sides counts. A
// plain XOR would give ("a", "b") and ("b", "a") the same hash.
std::size_t BpeTokenizer::PairHash::operator()(const MergeRule& pair) const noexcept {
    const std::size_t first = std::hash<std::string>()(pair.first);
    return first ^
           (std::hash<std::string>()(pair.second) + 0x9e3779b97f4a7c15ULL + (first << 6) + (first >> 2));
}

BpeTokenizer::BpeTokenizer(std::unordered_map<std::string, int> vocab, std::vector<MergeRule> merges,
                           std::unordered_map<std::string, int> addedTokens)
    : vocab_(std::move(vocab)), merges_(std::move(merges)), addedTokens_(std::move(addedTokens)) {
    // The rank is the rule's index, so earlier rules have lower numbers. The loop reads the member
    // because the parameter has been moved from.
    for (std::size_t rank = 0; rank < merges_.size(); ++rank) {
        // try_emplace keeps the first rank of a repeated rule: one listed at 3 and again at 10
        // stays at 3.
        mergeRanks_.try_emplace(merges_[rank], static_cast<int>(rank));
    }
}

std::shared_ptr<BpeTokenizer> BpeTokenizer::load(const std::filesystem::path& folder) {
    const std::filesystem::path file = folder / "tokenizer.json";
    // With an error_code a failing status query returns false instead of throwing, and is then
    // reported as fileNotFound.
    std::error_code statusError;
    if (!std::filesystem::exists(file, statusError)) {
        throw Error::fileNotFound(file);
    }
    // Text that is not valid JSON leaves here as the parser's own exception; invalidJSON below
    // reports valid JSON whose root is not an object.
    const TokenizerJson root = TokenizerJson::parse(platform::readFile(file));
    if (!root.is_object()) {
        throw Error::invalidJSON("Root is not a dictionary");
    }
    const auto model = root.find("model");
    if (model == root.end() || !model->is_object()) {
        throw Error::missingField("model");
    }
    // Checked before the other fields, so a model of another kind is reported by its type and not
    // as lacking a vocabulary or merges.
    checkBpeModelType(*model);
    std::unordered_map<std::string, int> vocab = bpeVocab(*model);
    std::vector<MergeRule> merges = bpeMerges(*model);
    return std::shared_ptr<BpeTokenizer>(
        new BpeTokenizer(std::move(vocab), std::move(merges), bpeAddedTokens(root)));
}

std::vector<int> BpeTokenizer::encode(std::string_view text, bool /*addSpecialTokens*/,
                                      bool prependWordBoundary) const {
    // Spaces are replaced last because NFKC turns characters such as the no-break space into plain
    // spaces, which must become boundaries too. NFKC text is also in NFC, the form of the map
    // keys.
    std::string prepared = replacingSpacesWithWordBoundaries(
        platform::normalized(platform::lowercased(text), platform::NormalizationForm::nfkc));
    if (prependWordBoundary) {
        // Gives the first word the same leading mark that a word after a space has.
        prepared.insert(0, ASRConstants::sentencePieceWordBoundary);
    }
    const std::vector<std::string> symbols = mergeBpeSymbols(
        platform::graphemes(prepared), [this](const std::string& left, const std::string& right) {
            // The callback answers with the rank of the rule joining the two sides, or with
            // nothing when no rule does.
            const auto rank = mergeRanks_.find(MergeRule{left, right});
            return rank == mergeRanks_.end() ? std::nullopt : std::optional<int>(rank->second);
        });
    std::vector<int> ids;
    ids.reserve(symbols.size());
    for (const std::string& symbol : symbols) {
        // An unknown symbol still adds an id, so the result has exactly one id per symbol.
        ids.push_back(idOf(symbol));
    }
    return ids;
}

std::optional<int> BpeTokenizer::unknownId() const {
    const std::string unknown(unknownPiece);
    // An added "<unk>" takes precedence over one in the vocabulary, the same order as in idOf().
    if (const auto added = addedTokens_.find(unknown); added != addedTokens_.end()) {
        return added->second;
    }
    if (const auto known = vocab_.find(unknown); known != vocab_.end()) {
        return known->second;
    }
    return std::nullopt;
}

int BpeTokenizer::idOf(const std::string& piece) const {
    const auto lookUp = [this](const std::string& key) -> std::optional<int> {
        if (const auto added = addedTokens_.find(key); added != addedTokens_.end()) {
            return added->second;
        }
        if (const auto known = vocab_.find(key); known != vocab_.end()) {
            return known->second;
        }
        return std::nullopt;
    };
    if (const std::optional<int> id = lookUp(piece)) {
        return *id;
    }
    // Falls back in two steps: the id of "<unk>", then 0 when the tokenizer has no such piece.
    return unknownId().value_or(0);
}

} // namespace sonqua
