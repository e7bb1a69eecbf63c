/*
 * Turns text into token ids with tables read from one JSON file. The constructor fills the
 * vocabulary, the added tokens and the merge ranks; the const methods only read them. validate
 * checks the loaded ids against a table size and is a separate call, which the constructor does
 * not make. encode cuts the text at added tokens and passes the stretches between them through
 * splitRegex_ to encodePiece, which merges scalars and looks up the results with idOf. puncNorm
 * uses none of this state, and encode does not call it, so a caller that wants its changes applies
 * it first.
 */
#include "Sonqua/TTS/Chatterbox/ChatterboxTokenizer.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include <nlohmann/json.hpp>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Replacing.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxError.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxPunctuation.h"

namespace sonqua {

namespace {

using Json = nlohmann::ordered_json;

// Runs of word characters, or runs of characters that are neither word characters nor white space:
// "hello,you" gives "hello", "," and "you". White space matches neither half and yields no token,
// which is why encode writes spaces as spaceToken before splitting.
constexpr std::string_view splitPattern = R"([\w]+|[^\w\s]+)";
constexpr std::string_view spaceToken = "[SPACE]";

// A JSON number with an integral value that fits an int.
std::optional<int> integralId(const Json& value) {
    if (value.is_number_integer()) {
        // Unsigned values are read as such, because one above the signed 64-bit range would not
        // survive being read as std::int64_t.
        if (value.is_number_unsigned()) {
            const auto number = value.get<std::uint64_t>();
            return number <= static_cast<std::uint64_t>(std::numeric_limits<int>::max())
                       ? std::optional<int>(static_cast<int>(number))
                       : std::nullopt;
        }
        const auto number = value.get<std::int64_t>();
        return number >= std::numeric_limits<int>::min() && number <= std::numeric_limits<int>::max()
                   ? std::optional<int>(static_cast<int>(number))
                   : std::nullopt;
    }
    // A float counts when it has no fraction: 7.0 gives 7, 7.5 gives nothing. The range is tested
    // before the cast, since converting an out-of-range double to int is undefined.
    if (value.is_number_float()) {
        const double number = value.get<double>();
        if (std::trunc(number) == number && number >= std::numeric_limits<int>::min() &&
            number <= std::numeric_limits<int>::max()) {
            return static_cast<int>(number);
        }
    }
    return std::nullopt;
}

std::vector<ChatterboxTokenizer::AddedToken> readAddedTokens(const Json& root) {
    std::vector<ChatterboxTokenizer::AddedToken> tokens;
    const auto added = root.find("added_tokens");
    // A missing list, a value that is not an array, or an array with even one entry that is not an
    // object means no added tokens and no error. Only when each entry is an object does a bad
    // content or id throw.
    if (added == root.end() || !added->is_array() ||
        !std::ranges::all_of(*added, [](const Json& entry) { return entry.is_object(); })) {
        return tokens;
    }
    for (const Json& entry : *added) {
        const auto content = entry.find("content");
        const auto id = entry.find("id");
        const std::optional<int> value = id == entry.end() ? std::nullopt : integralId(*id);
        if (content == entry.end() || !content->is_string() || !value) {
            throw ChatterboxError::malformedAsset("tokenizer json: malformed added_tokens entry");
        }
        if (content->get_ref<const std::string&>().empty()) {
            continue;
        }
        tokens.push_back({content->get<std::string>(), *value});
    }
    // encode takes the first token that matches, so a longer one must stand before a shorter one
    // that begins it. The stable sort keeps file order among equal lengths.
    std::ranges::stable_sort(tokens, [](const auto& first, const auto& second) {
        return platform::graphemeCount(first.content) > platform::graphemeCount(second.content);
    });
    return tokens;
}

// With 100 rows, ids 0 to 99 pass; -1 and 100 throw, and the message ends in "outside 0..<100".
void checkRow(int id, std::size_t rows, const std::string& what) {
    if (id < 0 || static_cast<std::size_t>(id) >= rows) {
        throw ChatterboxError::malformedAsset(what + " outside 0..<" + std::to_string(rows));
    }
}

} // namespace

ChatterboxTokenizer::ChatterboxTokenizer(const std::filesystem::path& tokenizerJson)
    : splitRegex_(splitPattern) {
    const Json root = Json::parse(platform::readFile(tokenizerJson));
    const Json* model = nullptr;
    if (root.is_object()) {
        const auto found = root.find("model");
        model = found != root.end() && found->is_object() ? &*found : nullptr;
    }
    const auto vocab = model ? model->find("vocab") : Json::const_iterator();
    // The null test must come first: without a model, vocab is a default-constructed iterator that
    // may not be compared or dereferenced.
    if (!model || vocab == model->end() || !vocab->is_object()) {
        throw ChatterboxError::malformedAsset("tokenizer json missing model.vocab");
    }
    for (const auto& [token, value] : vocab->items()) {
        const std::optional<int> id = integralId(value);
        if (!id) {
            throw ChatterboxError::malformedAsset("tokenizer json: non-integer id for vocab entry '" + token +
                                                  "'");
        }
        // The same pairs are kept twice: vocab_ in file order for validate and vocab(), vocabIds_
        // sorted by token for the lookups in idOf.
        vocab_.emplace_back(token, *id);
        vocabIds_.insert_or_assign(token, *id);
    }
    addedTokens_ = readAddedTokens(root);
    // Filled from the sorted list, so index i means the same token in both vectors. encode relies
    // on that when it matches in one and takes the id from the other.
    for (const AddedToken& token : addedTokens_) {
        addedTokenCharacters_.push_back(platform::graphemes(token.content));
    }
    if (const auto merges = model->find("merges"); merges != model->end()) {
        mergeRanks_ = BpeMergeRanks::fromJsonArray(*merges);
    }
    // Without an "[UNK]" entry unkId_ keeps its initial 1.
    if (const auto unknown = vocabIds_.find("[UNK]"); unknown != vocabIds_.end()) {
        unkId_ = unknown->second;
    }
}

void ChatterboxTokenizer::validate(std::size_t embeddingRows) const {
    for (const auto& [token, id] : vocab_) {
        checkRow(id, embeddingRows, "tokenizer vocab id " + std::to_string(id) + " for '" + token + "'");
    }
    for (const AddedToken& token : addedTokens_) {
        checkRow(token.id, embeddingRows,
                 "tokenizer added-token id " + std::to_string(token.id) + " for '" + token.content + "'");
    }
    // The unknown id needs its own test because its initial value of 1 may belong to no vocabulary
    // entry. With a single row, for example, id 1 is out of range.
    if (unkId_ < 0 || static_cast<std::size_t>(unkId_) >= embeddingRows) {
        throw ChatterboxError::malformedAsset("tokenizer [UNK] id " + std::to_string(unkId_) +
                                              " out of range");
    }
}

std::vector<int> ChatterboxTokenizer::encode(std::string_view text, std::string_view languageId) const {
    // Lower-casing comes before decomposition, so a capital E with an acute accent ends as a plain
    // "e" followed by a combining accent.
    const std::string decomposed =
        platform::normalized(platform::lowercased(text), platform::NormalizationForm::nfkd);
    // Spaces are replaced after lower-casing, so the inserted "[SPACE]" keeps its capitals. "Hi
    // you" with the language "EN" becomes "[en]hi[SPACE]you".
    const std::string tagged =
        platform::replacingAll("[" + platform::lowercased(languageId) + "]" + decomposed, " ", spaceToken);
    // Matching goes by whole user-perceived characters, so a "]" that carries a combining mark
    // does not close a token.
    const std::vector<std::string> characters = platform::graphemes(tagged);
    std::vector<int> ids;
    std::string pending;
    // Encodes the text gathered so far and empties it. It has to run before an added token's id is
    // appended, and once more after the loop, or ids would come out of text order or the last
    // stretch would be lost.
    const auto flushText = [&] {
        for (const platform::RegexMatch& match : splitRegex_.matches(pending)) {
            const std::vector<int> piece = encodePiece(match.matched);
            ids.insert(ids.end(), piece.begin(), piece.end());
        }
        pending.clear();
    };
    std::size_t index = 0;
    while (index < characters.size()) {
        const AddedToken* matched = nullptr;
        std::size_t matchedLength = 0;
        // Added tokens are looked for only at a "[". One whose content begins otherwise is never
        // cut out and goes through as ordinary text.
        if (characters[index] == "[") {
            for (std::size_t token = 0; token < addedTokens_.size(); ++token) {
                const std::vector<std::string>& content = addedTokenCharacters_[token];
                // The length test guards std::equal, which reads content.size() characters from
                // index on.
                if (characters.size() - index >= content.size() &&
                    std::equal(content.begin(), content.end(),
                               characters.begin() + static_cast<long>(index))) {
                    matched = &addedTokens_[token];
                    matchedLength = content.size();
                    break;
                }
            }
        }
        if (matched) {
            flushText();
            ids.push_back(matched->id);
            index += matchedLength;
        } else {
            // A "[" that begins no added token lands here too and is later split off as
            // punctuation.
            pending += characters[index];
            ++index;
        }
    }
    flushText();
    return ids;
}

std::vector<int> ChatterboxTokenizer::encodePiece(std::string_view piece) const {
    std::vector<std::string> symbols;
    // Merging starts from single scalars, not graphemes, so a letter and its combining accent are
    // two symbols at first. "the" starts as "t", "h", "e"; if the ranks join only the first two,
    // the ids are those of "th" and "e".
    for (const char32_t scalar : platform::codePoints(piece)) {
        std::string symbol;
        platform::appendUtf8(symbol, scalar);
        symbols.push_back(std::move(symbol));
    }
    std::vector<int> ids;
    for (const std::string& symbol : mergeRanks_.merge(std::move(symbols))) {
        ids.push_back(idOf(symbol));
    }
    return ids;
}

// Gives one id for each merged symbol, known or not, so encodePiece never drops a symbol.
int ChatterboxTokenizer::idOf(const std::string& symbol) const {
    const auto found = vocabIds_.find(symbol);
    return found == vocabIds_.end() ? unkId_ : found->second;
}

std::string ChatterboxTokenizer::puncNorm(std::string_view text) {
    if (text.empty()) {
        return "You need to add some text for me to talk.";
    }
    std::string result = ChatterboxPunctuation::normalize(text, {
                                                                    {"...", ", "},
                                                                    {"\u2026", ", "},
                                                                    {":", ","},
                                                                    {" - ", ", "},
                                                                    {";", ", "},
                                                                    {"\u2014", "-"},
                                                                    {"\u2013", "-"},
                                                                    {" ,", ","},
                                                                    {"\u201C", "\""},
                                                                    {"\u201D", "\""},
                                                                    {"\u2018", "'"},
                                                                    {"\u2019", "'"},
                                                                });
    // Text that was not empty but has nothing left after normalizing becomes a lone full stop, not
    // the sentence used for empty input.
    if (result.empty()) {
        return ".";
    }
    // A comma or hyphen also counts as an ending, as do the ideographic comma and full stop and
    // the full-width comma, question and exclamation marks. "Well," stays as it is, while "Hello"
    // becomes "Hello.".
    if (!ChatterboxPunctuation::endsWithAnyOf(
            result, {".", "!", "?", "-", ",", "\u3001", "\uFF0C", "\u3002", "\uFF1F", "\uFF01"})) {
        result += ".";
    }
    return result;
}

} // namespace sonqua
