#include "Core/Model/Vocabulary.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <span>
#include <unordered_map>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Sonqua/Shared/StringUtils.h"

namespace tamsel {

namespace {

constexpr std::string_view spellingLanguage = "en";
// Keys shorter than this are only ever matched exactly.
constexpr std::size_t nearMatchMinimumLength = 5;
constexpr std::size_t longestWindow = 3;

// A character of one byte below 0x80: an ASCII character. (A stray byte from 0x80 up is a
// character of one byte too, read as U+FFFD.)
bool isASCIICharacter(std::string_view character) {
    return character.size() == 1 && static_cast<unsigned char>(character.front()) < 0x80;
}

// The first scalar of the text, which is that of its first character. Decoded in place: this is
// asked while the text's characters are being walked.
char32_t firstScalar(std::string_view text) {
    return text.empty() ? U'\0' : platform::decodeUtf8(text).value;
}

// A letter, a number or the apostrophe. A cluster is classified by its first scalar,
// which is a mark only for a mark standing alone.
bool isWordCharacter(std::string_view character) {
    if (isASCIICharacter(character)) {
        return character.front() == '\'' || platform::isASCIIAlphanumeric(character.front());
    }
    return character == "'" || platform::isAlphanumeric(firstScalar(character));
}

// The characters an ASCII key holds, one bit for each byte value modulo 64. One edit adds a character, drops
// one or changes one, so it sets or clears at most two bits: keys whose sets differ in more are not one
// edit apart, and only equal sets can belong to equal keys.
std::uint64_t characterBit(char c) {
    return std::uint64_t{1} << (static_cast<unsigned char>(c) % 64);
}

std::uint64_t characterSetOf(std::string_view asciiKey) {
    std::uint64_t set = 0;
    for (char c : asciiKey) {
        set |= characterBit(c);
    }
    return set;
}

bool atMostTwoBits(std::uint64_t bits) {
    bits &= bits - 1;
    bits &= bits - 1;
    return bits == 0;
}

// What a byte is to the ASCII walks: a separator, punctuation (in a token, but not in its key), a byte from 0x80
// up (the text takes the Unicode path), or a word character, given as the character the key keeps: one table
// load in place of a chain of comparisons for each byte. Word characters are "'" (0x27) and up, clear of the
// three classes.
enum : unsigned char { punctuationByte = 0, separatorByte = 1, nonASCIIByte = 2 };

constexpr std::array<unsigned char, 256> asciiByteClasses = [] {
    std::array<unsigned char, 256> classes{};
    for (int byte = 0; byte < 256; ++byte) {
        const char c = static_cast<char>(byte);
        if (byte >= 0x80) {
            classes[byte] = nonASCIIByte;
        } else if (platform::isASCIIWhitespace(c)) {
            classes[byte] = separatorByte;
        } else if (c == '\'' || platform::isASCIIAlphanumeric(c)) {
            classes[byte] = static_cast<unsigned char>(platform::lowercasedASCII(c));
        }
    }
    return classes;
}();

unsigned char asciiByteClass(char c) {
    return asciiByteClasses[static_cast<unsigned char>(c)];
}

bool isKeyByte(unsigned char byteClass) {
    return byteClass > nonASCIIByte;
}

bool isSeparator(std::string_view character) {
    if (isASCIICharacter(character)) {
        return platform::isASCIIWhitespace(character.front());
    }
    std::vector<char32_t> scalars = platform::codePoints(character);
    for (char32_t scalar : scalars) {
        if (!platform::isWhitespace(scalar)) {
            return false;
        }
    }
    return !scalars.empty();
}

// Calls `visit(begin, end)` for each character of `text`; `visit` must not walk characters itself
// (the walk's iterator is the thread's). In ASCII text every byte is a character
// of its own but for CR LF, which is one; both are separators, so the words come out the same
// when they are taken one by one.
template <typename Visit> void forEachCharacter(std::string_view text, Visit visit) {
    if (platform::isASCII(text)) {
        for (std::size_t offset = 0; offset < text.size(); ++offset) {
            visit(offset, offset + 1);
        }
        return;
    }
    platform::visitGraphemes(text, [&](std::size_t begin, std::size_t end) {
        visit(begin, end);
        return true;
    });
}

} // namespace

// Named rather than anonymous: Pass::State, declared in the header, holds targets and scratch room.
namespace vocabulary_pass {

// A key with its characters, for equality and edit distance.
struct Key {
    std::string text;
    // The characters of a key beyond ASCII; an ASCII key's characters are its bytes.
    std::vector<std::string> characters;
    bool ascii = true;
    // Of an ASCII key: see `characterSet`.
    std::uint64_t characterSet = 0;

    Key() = default;
    explicit Key(std::string nfcText) { assign(std::move(nfcText)); }

    // Takes another key's text, keeping the room this one has.
    void assign(std::string_view nfcText) {
        text.assign(nfcText);
        ascii = platform::isASCII(text);
        characters.clear();
        characterSet = 0;
        if (!ascii) {
            characters = platform::graphemes(text);
        } else {
            characterSet = characterSetOf(text);
        }
    }

    std::size_t length() const { return ascii ? text.size() : characters.size(); }
    std::vector<std::string> characterList() const { return ascii ? platform::graphemes(text) : characters; }
};

struct Target {
    Key key;
    std::string term;
};

// A word of the text and the core within it, as byte offsets into the text, and where the core's key
// lies in the keys of all the text's tokens. A token without any word character has no core: it is all
// prefix.
struct Token {
    std::size_t begin = 0;
    std::size_t end = 0;
    std::size_t coreBegin = 0;
    std::size_t coreEnd = 0;
    std::size_t keyBegin = 0;
    std::size_t keySize = 0;
    bool asciiKey = true;
    // Of an ASCII key: see `characterSet`.
    std::uint64_t characterSet = 0;

    bool hasCore() const { return coreEnd > coreBegin; }
};

// What a pass keeps from text to text: the room its tokens, keys, window keys and rewritten texts took.
struct Scratch {
    std::vector<Token> tokens;
    std::string keys;
    Key windowKey;
    std::string rewritten;
};

} // namespace vocabulary_pass

using vocabulary_pass::Key;
using vocabulary_pass::Scratch;
using vocabulary_pass::Target;
using vocabulary_pass::Token;

namespace {

int editDistance(const Key& first, const Key& second) {
    if (first.ascii && second.ascii) {
        return sonqua::StringUtils::levenshteinDistance(std::span<const char>(first.text),
                                                        std::span<const char>(second.text));
    }
    return sonqua::StringUtils::levenshteinDistance(first.characterList(), second.characterList());
}

// Whether two ASCII texts are at most one edit apart, as a distance below 2 says, in one walk: with equal
// lengths at most one byte differs; otherwise dropping one byte of the longer gives the shorter.
bool withinOneASCIIEdit(std::string_view first, std::string_view second) {
    if (first.size() < second.size()) {
        std::swap(first, second);
    }
    if (first.size() - second.size() > 1) {
        return false;
    }
    const auto differ = std::ranges::mismatch(second, first);
    const auto at = static_cast<std::size_t>(differ.in1 - second.begin());
    if (at == second.size()) {
        return true;
    }
    const std::size_t skipped = first.size() == second.size() ? 1 : 0;
    return first.substr(at + 1) == second.substr(at + skipped);
}

bool withinOneEdit(const Key& first, const Key& second) {
    if (first.ascii && second.ascii) {
        return withinOneASCIIEdit(first.text, second.text);
    }
    return editDistance(first, second) < 2;
}

// The match key of `text` appended to `key`: lower case, only letters, marks, numbers and "'", in NFC.
void appendMatchKey(std::string_view text, std::string& key) {
    // ASCII lower-cases to ASCII and is already in NFC: most heard words take this path, which gives up at the
    // first byte beyond ASCII.
    const std::size_t start = key.size();
    bool ascii = true;
    for (char c : text) {
        const unsigned char byteClass = asciiByteClass(c);
        if (byteClass == nonASCIIByte) {
            ascii = false;
            break;
        }
        if (isKeyByte(byteClass)) {
            key += static_cast<char>(byteClass);
        }
    }
    if (ascii) {
        return;
    }
    key.resize(start);
    std::string kept;
    for (char32_t scalar : platform::codePoints(platform::lowercased(text))) {
        if (scalar == U'\'' || platform::isAlphanumeric(scalar)) {
            platform::appendUtf8(kept, scalar);
        }
    }
    key += platform::normalized(kept, platform::NormalizationForm::nfc);
}

// `tokenize` for ASCII text, whose characters are its bytes, in one walk over them that also makes the keys;
// false, at the first byte beyond ASCII, when the text is not ASCII after all.
bool tokenizeASCII(std::string_view text, std::vector<Token>& tokens, std::string& keys) {
    // The keys together are at most the text's length: their room is made once, the rest cut after. What the
    // walk keeps is in plain locals, as a store through a char pointer could change any other memory.
    keys.resize(text.size());
    char* const keysBegin = keys.data();
    char* key = keysBegin;
    const std::size_t size = text.size();
    std::size_t offset = 0;
    while (offset < size) {
        if (asciiByteClass(text[offset]) == separatorByte) {
            ++offset;
            continue;
        }
        const std::size_t begin = offset;
        char* const tokenKey = key;
        // The punctuation before the core is in the token, not in its key.
        while (offset < size && asciiByteClass(text[offset]) == punctuationByte) {
            ++offset;
        }
        // The core runs from there to the last word character; the key keeps its word characters, lower-cased.
        const std::size_t coreBegin = offset;
        std::uint64_t characterSet = 0;
        for (; offset < size; ++offset) {
            const unsigned char byteClass = asciiByteClass(text[offset]);
            if (isKeyByte(byteClass)) {
                *key++ = static_cast<char>(byteClass);
                characterSet |= characterBit(static_cast<char>(byteClass));
            } else if (byteClass == separatorByte) {
                break;
            } else if (byteClass == nonASCIIByte) {
                return false;
            }
        }
        // The punctuation after the core, found from the token's end: most tokens have none.
        std::size_t coreEnd = offset;
        while (coreEnd > coreBegin && !isKeyByte(asciiByteClass(text[coreEnd - 1]))) {
            --coreEnd;
        }
        Token& token = tokens.emplace_back();
        token.begin = begin;
        token.end = offset;
        // A token without a word character is all prefix.
        token.coreBegin = key > tokenKey ? coreBegin : offset;
        token.coreEnd = key > tokenKey ? coreEnd : offset;
        token.keyBegin = static_cast<std::size_t>(tokenKey - keysBegin);
        token.keySize = static_cast<std::size_t>(key - tokenKey);
        token.characterSet = characterSet;
    }
    keys.resize(static_cast<std::size_t>(key - keysBegin));
    return true;
}

// The tokens of `text` into `tokens`, their keys one after another into `keys`, so that the keys of
// neighbouring tokens are one run of `keys`; both are emptied first, so that a pass reuses their room from
// text to text.
void tokenize(std::string_view text, std::vector<Token>& tokens, std::string& keys) {
    tokens.clear();
    keys.clear();
    if (tokenizeASCII(text, tokens, keys)) {
        return;
    }
    tokens.clear();
    keys.clear();
    Token current;
    bool inToken = false;
    bool inCore = false;
    forEachCharacter(text, [&](std::size_t begin, std::size_t end) {
        const std::string_view character = text.substr(begin, end - begin);
        if (isSeparator(character)) {
            if (inToken) {
                tokens.push_back(current);
                inToken = false;
            }
            return;
        }
        if (!inToken) {
            current = Token{begin, end, end, end};
            inToken = true;
            inCore = false;
        }
        current.end = end;
        if (isWordCharacter(character)) {
            if (!inCore) {
                current.coreBegin = begin;
                inCore = true;
            }
            current.coreEnd = end;
        } else if (!inCore) {
            current.coreBegin = end;
            current.coreEnd = end;
        }
    });
    if (inToken) {
        tokens.push_back(current);
    }
    for (Token& token : tokens) {
        token.keyBegin = keys.size();
        appendMatchKey(text.substr(token.coreBegin, token.coreEnd - token.coreBegin), keys);
        token.keySize = keys.size() - token.keyBegin;
        const std::string_view key = std::string_view(keys).substr(token.keyBegin, token.keySize);
        token.asciiKey = platform::isASCII(key);
        if (token.asciiKey) {
            token.characterSet = characterSetOf(key);
        }
    }
}

std::vector<Target> targetsOf(const std::vector<VocabularyEntry>& entries) {
    std::vector<Target> targets;
    for (const VocabularyEntry& entry : entries) {
        if (std::string key = Vocabulary::matchKey(entry.term); !key.empty()) {
            targets.push_back(Target{Key(std::move(key)), entry.term});
        }
        if (entry.spoken) {
            if (std::string key = Vocabulary::matchKey(*entry.spoken); !key.empty()) {
                targets.push_back(Target{Key(std::move(key)), entry.term});
            }
        }
    }
    return targets;
}

// The term as it replaces a heard word that began with a capital: a term stored with
// a lower-case first letter takes the capital; nothing else changes case.
std::string casedTerm(const std::string& term, std::string_view heardCore) {
    char32_t heard = firstScalar(heardCore);
    char32_t wanted = firstScalar(term);
    if (platform::isUppercase(heard) && platform::isLetter(wanted) && platform::isLowercase(wanted)) {
        return platform::uppercasedFirstCharacter(term);
    }
    return term;
}

using SpellCheckerSource = std::function<const platform::SpellChecker&()>;

// The lengths an ASCII window's key can have and still match one of `targets`, one bit each; every bit
// when a target is not ASCII (its length counts characters, not bytes) or too long for the bits.
std::uint64_t matchableLengthsOf(const std::vector<Target>& targets) {
    std::uint64_t lengths = 0;
    for (const Target& target : targets) {
        const std::size_t length = target.key.length();
        if (!target.key.ascii || length + 1 >= 64) {
            return ~std::uint64_t{0};
        }
        lengths |= std::uint64_t{1} << length;
        if (length >= nearMatchMinimumLength) {
            lengths |= (std::uint64_t{1} << (length - 1)) | (std::uint64_t{1} << (length + 1));
        }
    }
    return lengths;
}

// What a window's key is made of, known from its tokens before the key is looked at: its length in bytes and,
// when every token's key is ASCII, its characters (see `characterSet`).
struct WindowSummary {
    std::size_t keySize = 0;
    std::uint64_t characterSet = 0;
    bool ascii = true;

    // The window one token longer.
    void add(const Token& token) {
        keySize += token.keySize;
        characterSet |= token.characterSet;
        ascii &= token.asciiKey;
    }
};

class Rewriter {
public:
    Rewriter(std::string_view text, const std::vector<Target>& targets, std::uint64_t matchableLengths,
             const SpellCheckerSource& spellChecker, std::unordered_map<std::string, bool>& ordinaryWords,
             Scratch& scratch)
        : text_(text), targets_(targets), matchableLengths_(matchableLengths), spellChecker_(spellChecker),
          ordinaryWords_(ordinaryWords), tokens_(scratch.tokens), keys_(scratch.keys),
          windowKey_(scratch.windowKey) {
        tokenize(text, tokens_, keys_);
    }

    // Appends the rewritten text to `result`; false, appending nothing, when nothing was replaced and the
    // text stands as it is, which is what most texts do.
    bool run(std::string& result) {
        result_ = &result;
        std::size_t index = 0;
        while (index < tokens_.size()) {
            // Most windows are ruled out by their tokens alone, before the heavier matching below.
            const unsigned candidateSizes = candidateSizesAt(index);
            if (std::size_t consumed = candidateSizes == 0 ? 0 : replaceWindowAt(index, candidateSizes);
                consumed > 0) {
                index += consumed;
            } else {
                ++index;
            }
        }
        // A replacement ends at a token's end, after at least one character.
        if (cursor_ == 0) {
            return false;
        }
        result_->append(text_.substr(cursor_));
        return true;
    }

private:
    // The sizes of the windows starting at `index` that may match, one bit each (bit `size`).
    unsigned candidateSizesAt(std::size_t index) const {
        // A window must begin and end with a word: a lone punctuation token at its
        // edge adds nothing to the key, and replacing it would silently drop it.
        // The shorter window without it is tried next. Every window from here begins with this token.
        if (!tokens_[index].hasCore()) {
            return 0;
        }
        const std::size_t sizes = std::min(longestWindow, tokens_.size() - index);
        unsigned candidateSizes = 0;
        // The windows from here, one token longer each, summed in one walk over their tokens.
        WindowSummary window;
        for (std::size_t size = 1; size <= sizes; ++size) {
            const Token& last = tokens_[index + size - 1];
            window.add(last);
            if (mayMatch(window) && last.hasCore()) {
                candidateSizes |= 1U << size;
            }
        }
        return candidateSizes;
    }

    // The summary `candidateSizesAt` worked out for a window, again: only the few candidates need it.
    WindowSummary summaryOf(std::size_t index, std::size_t size) const {
        WindowSummary window;
        for (std::size_t offset = 0; offset < size; ++offset) {
            window.add(tokens_[index + offset]);
        }
        return window;
    }

    // Tries the windows starting at `index` of `candidateSizes`, longest first; the number of tokens
    // replaced, 0 when none was.
    std::size_t replaceWindowAt(std::size_t index, unsigned candidateSizes) {
        for (std::size_t size = longestWindow; size >= 1; --size) {
            if ((candidateSizes & (1U << size)) != 0 && replaceWindow(index, size, summaryOf(index, size))) {
                return size;
            }
        }
        return 0;
    }

    // Whether any target can match the window. Most ASCII windows are ruled out by their key's length and
    // characters alone, before their key is looked at.
    bool mayMatch(const WindowSummary& window) const {
        if (!window.ascii) {
            return true;
        }
        const std::size_t length = window.keySize;
        if (length < 64 && (matchableLengths_ & (std::uint64_t{1} << length)) == 0) {
            return false;
        }
        return std::ranges::any_of(targets_, [&](const Target& target) {
            if (!target.key.ascii) {
                return target.key.text.size() == length || mayBeNear(target.key.length(), length);
            }
            // The characters rule out most targets, whatever their length.
            const std::uint64_t apart = window.characterSet ^ target.key.characterSet;
            if (!atMostTwoBits(apart)) {
                return false;
            }
            return (target.key.text.size() == length && apart == 0) || mayBeNear(target.key.text.size(), length);
        });
    }

    // Replaces the window when it matches a target; whether it did.
    bool replaceWindow(std::size_t index, std::size_t size, const WindowSummary& window) {
        const Match match = matchOf(index, window);
        if (!match.target) {
            return false;
        }
        if (match.exact) {
            replace(index, size, match.target->term);
            return true;
        }
        // A near match is one letter off; a one-letter word at the window's edge ("5", "a") beside
        // the term as written is that letter, and is a word of its own that stays.
        if (size > 1 && edgeWordStandsApart(index, size, window)) {
            return false;
        }
        for (std::size_t offset = 0; offset < size; ++offset) {
            if (!isOrdinaryWord(keyOf(tokens_[index + offset]))) {
                replace(index, size, match.target->term);
                return true;
            }
        }
        // Every heard word is an ordinary word: this window stays, and no other
        // target is tried for it.
        return false;
    }

    struct Match {
        const Target* target = nullptr;
        bool exact = false;
    };

    // The first target the window's key equals, else the first it is one edit from.
    Match matchOf(std::size_t index, const WindowSummary& window) {
        const std::string_view joined = joinedKeys(index, window);
        if (window.ascii) {
            // ASCII keys end to end are already in NFC: the window's key is its run of the keys.
            if (const Target* exact = exactMatchASCII(joined, window.characterSet)) {
                return {exact, true};
            }
            return {nearMatchASCII(joined, window.characterSet), false};
        }
        windowKey_.assign(platform::normalized(joined, platform::NormalizationForm::nfc));
        if (windowKey_.text.empty()) {
            return {};
        }
        if (const Target* exact = exactMatch(windowKey_.text)) {
            return {exact, true};
        }
        return {nearMatch(windowKey_), false};
    }

    // The keys of the window's words end to end, before normalization: neighbouring tokens' keys lie one
    // after another.
    std::string_view joinedKeys(std::size_t index, const WindowSummary& window) const {
        return std::string_view(keys_).substr(tokens_[index].keyBegin, window.keySize);
    }

    // Whether the window's first or last word is one character long and the rest of the window reads
    // exactly as a target.
    bool edgeWordStandsApart(std::size_t index, std::size_t size, const WindowSummary& summary) const {
        const std::string_view window = joinedKeys(index, summary);
        const auto readsAsATarget = [this](std::string_view rest) {
            if (platform::isASCII(rest)) {
                return !rest.empty() && exactMatch(rest) != nullptr;
            }
            const std::string key = platform::normalized(rest, platform::NormalizationForm::nfc);
            return !key.empty() && exactMatch(key) != nullptr;
        };
        const std::string_view firstKey = keyOf(tokens_[index]);
        const std::string_view lastKey = keyOf(tokens_[index + size - 1]);
        return (platform::graphemeCount(firstKey) == 1 && readsAsATarget(window.substr(firstKey.size()))) ||
               (platform::graphemeCount(lastKey) == 1 &&
                readsAsATarget(window.substr(0, window.size() - lastKey.size())));
    }

    const Target* exactMatch(std::string_view windowKey) const {
        for (const Target& target : targets_) {
            if (target.key.text == windowKey) {
                return &target;
            }
        }
        return nullptr;
    }

    // Whether a target key of `length` characters may be one edit from a window key of `windowLength`: only
    // long enough keys are matched nearly, and a length difference of two or more is already too far apart.
    static bool mayBeNear(std::size_t length, std::size_t windowLength) {
        return length >= nearMatchMinimumLength &&
               (length > windowLength ? length - windowLength : windowLength - length) <= 1;
    }

    const Target* nearMatch(const Key& windowKey) const {
        const std::size_t windowLength = windowKey.length();
        for (const Target& target : targets_) {
            if (mayBeNear(target.key.length(), windowLength) && withinOneEdit(target.key, windowKey)) {
                return &target;
            }
        }
        return nullptr;
    }

    // `exactMatch` for an ASCII window's key with `characterSet`: a key of other characters is not compared.
    // A target beyond ASCII, whose set is empty, is never equal.
    const Target* exactMatchASCII(std::string_view windowKey, std::uint64_t characterSet) const {
        for (const Target& target : targets_) {
            if (target.key.characterSet == characterSet && target.key.text == windowKey) {
                return &target;
            }
        }
        return nullptr;
    }

    // `nearMatch` for an ASCII window's key with `characterSet`, whose characters are its bytes: an ASCII
    // target whose characters differ by more than one edit makes is not compared, and a Key is made of the
    // window's key only for a target beyond ASCII.
    const Target* nearMatchASCII(std::string_view windowKey, std::uint64_t characterSet) const {
        for (const Target& target : targets_) {
            if (!mayBeNear(target.key.length(), windowKey.size())) {
                continue;
            }
            if (target.key.ascii ? atMostTwoBits(target.key.characterSet ^ characterSet) &&
                                       withinOneASCIIEdit(target.key.text, windowKey)
                                 : withinOneEdit(target.key, Key(std::string(windowKey)))) {
                return &target;
            }
        }
        return nullptr;
    }

    std::string_view keyOf(const Token& token) const {
        return std::string_view(keys_).substr(token.keyBegin, token.keySize);
    }

    bool isOrdinaryWord(std::string_view heard) {
        if (heard.empty()) {
            return true;
        }
        std::string key(heard);
        if (auto cached = ordinaryWords_.find(key); cached != ordinaryWords_.end()) {
            return cached->second;
        }
        const platform::SpellChecker& spellChecker = spellChecker_();
        bool ordinary = !spellChecker.firstMisspelledWord(key, spellingLanguage) &&
                        !spellChecker.correction(key, spellingLanguage);
        ordinaryWords_.emplace(std::move(key), ordinary);
        return ordinary;
    }

    void replace(std::size_t index, std::size_t size, const std::string& term) {
        const Token& first = tokens_[index];
        const Token& last = tokens_[index + size - 1];
        result_->append(text_.substr(cursor_, first.coreBegin - cursor_));
        *result_ += casedTerm(term, text_.substr(first.coreBegin, first.coreEnd - first.coreBegin));
        result_->append(text_.substr(last.coreEnd, last.end - last.coreEnd));
        cursor_ = last.end;
    }

    std::string_view text_;
    const std::vector<Target>& targets_;
    std::uint64_t matchableLengths_;
    const SpellCheckerSource& spellChecker_;
    std::unordered_map<std::string, bool>& ordinaryWords_;
    std::vector<Token>& tokens_;
    std::string& keys_;
    Key& windowKey_;
    std::string* result_ = nullptr;
    std::size_t cursor_ = 0;
};

} // namespace

std::string Vocabulary::matchKey(std::string_view text) {
    std::string key;
    appendMatchKey(text, key);
    return key;
}

int Vocabulary::editDistance(std::string_view first, std::string_view second) {
    return sonqua::StringUtils::levenshteinDistance(first, second);
}

Vocabulary::TokenParts Vocabulary::splitToken(std::string_view token) {
    std::size_t coreBegin = std::string_view::npos;
    std::size_t coreEnd = 0;
    forEachCharacter(token, [&](std::size_t begin, std::size_t end) {
        if (isWordCharacter(token.substr(begin, end - begin))) {
            if (coreBegin == std::string_view::npos) {
                coreBegin = begin;
            }
            coreEnd = end;
        }
    });
    if (coreBegin == std::string_view::npos) {
        return TokenParts{std::string(token), {}, {}};
    }
    return TokenParts{std::string(token.substr(0, coreBegin)),
                      std::string(token.substr(coreBegin, coreEnd - coreBegin)),
                      std::string(token.substr(coreEnd))};
}

std::string Vocabulary::apply(std::string_view text, const std::vector<VocabularyEntry>& entries,
                              const platform::SpellChecker& spellChecker) {
    return Pass(entries, spellChecker).apply(text);
}

bool Vocabulary::mayAskSpellChecker(const std::vector<VocabularyEntry>& entries) {
    return std::ranges::any_of(targetsOf(entries), [](const Target& target) {
        return target.key.length() >= nearMatchMinimumLength;
    });
}

struct Vocabulary::Pass::State {
    std::vector<Target> targets;
    // See `matchableLengthsOf`.
    std::uint64_t matchableLengths = 0;
    SpellCheckerSource spellChecker;
    // Whether each heard word asked about so far is an ordinary word.
    std::unordered_map<std::string, bool> ordinaryWords;
    Scratch scratch;
};

Vocabulary::Pass::Pass(const std::vector<VocabularyEntry>& entries,
                       const platform::SpellChecker& spellChecker)
    : Pass(entries, [&spellChecker]() -> const platform::SpellChecker& { return spellChecker; }) {}

Vocabulary::Pass::Pass(const std::vector<VocabularyEntry>& entries,
                       std::function<const platform::SpellChecker&()> spellChecker)
    : state_(std::make_unique<State>(
          State{targetsOf(entries),
                0,
                [fetch = std::move(spellChecker), fetched = static_cast<const platform::SpellChecker*>(
                                                      nullptr)]() mutable -> const platform::SpellChecker& {
                    if (!fetched) {
                        fetched = &fetch();
                    }
                    return *fetched;
                },
                {},
                {}})) {
    state_->matchableLengths = matchableLengthsOf(state_->targets);
}

Vocabulary::Pass::~Pass() = default;

std::string Vocabulary::Pass::apply(std::string_view text) {
    std::string result;
    if (state_->targets.empty() ||
        !Rewriter(text, state_->targets, state_->matchableLengths, state_->spellChecker, state_->ordinaryWords,
                  state_->scratch)
             .run(result)) {
        return std::string(text);
    }
    return result;
}

void Vocabulary::Pass::applyInPlace(std::string& text, std::size_t from) {
    if (state_->targets.empty()) {
        return;
    }
    std::string& rewritten = state_->scratch.rewritten;
    rewritten.clear();
    if (Rewriter(std::string_view(text).substr(from), state_->targets, state_->matchableLengths,
                 state_->spellChecker, state_->ordinaryWords, state_->scratch)
            .run(rewritten)) {
        text.replace(from, std::string::npos, rewritten);
    }
}

} // namespace tamsel
