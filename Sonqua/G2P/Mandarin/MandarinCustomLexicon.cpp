/*
 * Reads, checks and searches a lexicon that maps words to pronunciation tokens. A file is loaded
 * as bytes, split into lines and fields, and its token texts are then parsed by the same routine
 * that serves entries given as a map, so both routes obey the same token rules. Faults in the text
 * end in one exception type with a common prefix. Lookup tries the longest candidate first,
 * bounded by the longest key, which the constructor measures for each new set of entries.
 */
#include "Sonqua/G2P/Mandarin/MandarinCustomLexicon.h"

#include <algorithm>
#include <unordered_set>
#include <utility>

#include "Platform/Foundation/File.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/G2P/Mandarin/MandarinBopomofoMap.h"
#include "Sonqua/Shared/Speech/KokoroAneError.h"

namespace sonqua {

namespace {

constexpr std::size_t maxCustomLexiconBytes = 16 * 1024 * 1024;

[[noreturn]] void lexiconFault(const std::string& message) {
    throw KokoroAneError::inputProcessingFailed("MandarinCustomLexicon: " + message);
}

// Exactly the "v1.1-zh" alphabet: initials, finals, tone digits and the punctuation.
const std::unordered_set<std::string>& allowedBopomofoChars() {
    // Collected from the encoder's own tables, so a symbol added there is accepted here too. Built
    // once, on first use.
    static const std::unordered_set<std::string> allowed = [] {
        std::unordered_set<std::string> chars;
        for (const auto& [pinyin, symbol] : MandarinBopomofoMap::initialMap()) {
            chars.insert(symbol);
        }
        for (const auto& [pinyin, token] : MandarinBopomofoMap::finalMap()) {
            chars.insert(token);
        }
        for (const char digit : std::string_view("12345")) {
            chars.insert(std::string(1, digit));
        }
        chars.insert(MandarinBopomofoMap::allowedPunctuation().begin(),
                     MandarinBopomofoMap::allowedPunctuation().end());
        return chars;
    }();
    return allowed;
}

void validateBopomofo(std::string_view text, const std::string& word) {
    // Goes by user-perceived character, as most symbols take several bytes in UTF-8 and a check by
    // byte would never match them.
    for (const std::string& character : platform::graphemes(text)) {
        if (!allowedBopomofoChars().contains(character)) {
            lexiconFault("'" + word + "' bopomofo token contains char '" + character +
                         "' that is not in the v1.1-zh vocab");
        }
    }
}

MandarinCustomLexicon::Token parseLexiconToken(const std::string& token, const std::string& word) {
    if (token.empty()) {
        lexiconFault("'" + word + "' has an empty token");
    }
    // The "@" only marks the kind of token and is not stored: "@ㄓ十4" is kept as ㄓ十4 after each of
    // its three characters is found in the alphabet.
    if (token.front() == '@') {
        const std::string_view rest = std::string_view(token).substr(1);
        if (rest.empty()) {
            lexiconFault("'" + word + "' has a bare '@' token");
        }
        validateBopomofo(rest, word);
        return MandarinCustomLexicon::Bopomofo{std::string(rest)};
    }
    auto syllable = MandarinPinyinNormalizer::parseDigitForm(token);
    if (!syllable) {
        lexiconFault("'" + word + "' has invalid pinyin token '" + token +
                     "' (expected base+tone-digit, e.g. 'zi4')");
    }
    // A trial run whose result is dropped: a syllable can be well formed and still have a final
    // without a token. Passing false for erhua loses nothing, because erhua and tone do not affect
    // whether a base can be encoded.
    if (!MandarinBopomofoMap::encode(syllable->base, syllable->tone, false)) {
        lexiconFault("'" + word + "' token '" + token + "' parsed but MandarinBopomofoMap can't encode it");
    }
    return *syllable;
}

// Fields separated by runs of Unicode White_Space.
std::vector<std::string> whitespaceFields(std::string_view line) {
    std::vector<std::string> fields;
    std::string field;
    while (!line.empty()) {
        const platform::DecodedCodePoint decoded = platform::decodeUtf8(line);
        // Malformed bytes are not taken for white space; they stay in the field.
        if (decoded.wellFormed && platform::isWhitespace(decoded.value)) {
            if (!field.empty()) {
                fields.push_back(std::move(field));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // field is gathered.
                field.clear();
            }
        } else {
            field.append(line.substr(0, decoded.length));
        }
        line.remove_prefix(decoded.length);
    }
    if (!field.empty()) {
        fields.push_back(std::move(field));
    }
    return fields;
}

int longestKeyCharCount(const MandarinCustomLexicon::Entries& entries) {
    std::size_t longest = 0;
    for (const auto& [word, tokens] : entries) {
        longest = std::max(longest, platform::graphemeCount(word));
    }
    return static_cast<int>(longest);
}

// Each word's token texts parsed in the order given, the first fault thrown.
template <typename WordTexts> MandarinCustomLexicon::Entries parsedEntries(const WordTexts& entries) {
    MandarinCustomLexicon::Entries parsed;
    for (const auto& [word, texts] : entries) {
        if (word.empty()) {
            lexiconFault("empty word");
        }
        if (texts.empty()) {
            lexiconFault("'" + word + "' has no tokens");
        }
        std::vector<MandarinCustomLexicon::Token> tokens;
        tokens.reserve(texts.size());
        for (const std::string& text : texts) {
            tokens.push_back(parseLexiconToken(text, word));
        }
        parsed.insert_or_assign(word, std::move(tokens));
    }
    return parsed;
}

} // namespace

// The length is measured on the member, not on the moved-from parameter. This relies on entries_
// being declared before maxKeyCharCount_, since members are initialised in declaration order.
MandarinCustomLexicon::MandarinCustomLexicon(Entries entries)
    : entries_(std::move(entries)), maxKeyCharCount_(longestKeyCharCount(entries_)) {}

MandarinCustomLexicon
MandarinCustomLexicon::fromTokenTexts(const std::map<std::string, std::vector<std::string>>& entries) {
    return MandarinCustomLexicon(parsedEntries(entries));
}

MandarinCustomLexicon MandarinCustomLexicon::parse(std::string_view text) {
    // A vector keeps the words in file order, so the first bad token in the file is the one
    // reported.
    std::vector<std::pair<std::string, std::vector<std::string>>> entries;
    std::unordered_set<std::string> words;
    std::size_t lineNumber = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('\n', start), text.size());
        ++lineNumber;
        const std::string_view line = platform::trimmingSpacesAndTabs(text.substr(start, end - start));
        // Advanced before the checks below, so that continue cannot repeat the same line. On the
        // last line it becomes text.size() + 1, which ends the loop.
        start = end + 1;
        if (line.empty() || line.front() == '#') {
            continue;
        }
        std::vector<std::string> fields = whitespaceFields(line);
        // The word alone is not an entry; it needs at least one token after it.
        if (fields.size() < 2) {
            lexiconFault("line " + std::to_string(lineNumber) + " has no tokens: '" + std::string(line) +
                         "'");
        }
        std::string word = std::move(fields.front());
        // Duplicates have to be caught here, because parsedEntries would let the later entry
        // replace the earlier one without a word. The set stores its own copy, so the word can
        // still be moved below.
        if (!words.insert(word).second) {
            lexiconFault("duplicate word '" + word + "' on line " + std::to_string(lineNumber));
        }
        fields.erase(fields.begin());
        entries.emplace_back(std::move(word), std::move(fields));
    }
    // Token texts are parsed only after the whole text has been split, so a missing token or
    // duplicate word on a late line is reported before a bad token on an early one.
    return MandarinCustomLexicon(parsedEntries(entries));
}

MandarinCustomLexicon MandarinCustomLexicon::load(const std::filesystem::path& file) {
    const std::string bytes = platform::readFile(file, maxCustomLexiconBytes);
    // Checked before parsing, since the splitting into characters and fields works on UTF-8.
    if (!platform::isValidUtf8(bytes)) {
        lexiconFault("file is not valid UTF-8 at " + file.string());
    }
    return parse(bytes);
}

std::optional<MandarinCustomLexicon::Match>
MandarinCustomLexicon::longestMatch(const std::vector<std::string>& chars, std::size_t start) const {
    if (entries_.empty() || start >= chars.size()) {
        return std::nullopt;
    }
    // Limits the tries to what remains and to the longest key: with 5 characters, start 3 and a
    // longest key of 4, only lengths 2 and 1 are tried.
    const std::size_t longest = std::min(chars.size() - start, static_cast<std::size_t>(maxKeyCharCount_));
    std::string key;
    // Counts down so that the first hit is the longest word. Each element of chars counts as one
    // character, the unit in which maxKeyCharCount_ is measured.
    for (std::size_t length = longest; length >= 1; --length) {
        key.clear();
        for (std::size_t i = start; i < start + length; ++i) {
            key += chars[i];
        }
        if (const auto found = entries_.find(key); found != entries_.end()) {
            // The pointer refers to the map's own value, so the match must not outlive this
            // lexicon.
            return Match{static_cast<int>(length), &found->second};
        }
    }
    return std::nullopt;
}

MandarinCustomLexicon MandarinCustomLexicon::merged(const MandarinCustomLexicon& other) const {
    Entries entries = entries_;
    for (const auto& [word, tokens] : other.entries_) {
        // A word found in both takes the other lexicon's whole token list; the two lists are not
        // joined.
        entries.insert_or_assign(word, tokens);
    }
    // Going through the constructor measures the longest key again, which the other lexicon may
    // have raised.
    return MandarinCustomLexicon(std::move(entries));
}

} // namespace sonqua
