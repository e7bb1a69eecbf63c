#include "Core/Model/Vocabulary.h"

#include <cstdlib>
#include <optional>
#include <unordered_map>

#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Platform/Text/UnicodeNormalization.h"
#include "Platform/Text/Utf8.h"
#include "Sonqua/Shared/StringUtils.h"

namespace tamsel {

namespace {

constexpr std::string_view spellingLanguage = "en";
// Keys shorter than this are only ever matched exactly.
constexpr std::size_t nearMatchMinimumLength = 5;
constexpr std::size_t longestWindow = 3;

char32_t firstScalar(std::string_view character) {
    std::vector<char32_t> scalars = platform::codePoints(platform::firstGrapheme(character));
    return scalars.empty() ? U'\0' : scalars.front();
}

// A letter, a number or the apostrophe. A cluster is classified by its first scalar,
// which is a mark only for a mark standing alone.
bool isWordCharacter(std::string_view character) {
    return character == "'" || platform::isAlphanumeric(firstScalar(character));
}

bool isSeparator(std::string_view character) {
    std::vector<char32_t> scalars = platform::codePoints(character);
    for (char32_t scalar : scalars) {
        if (!platform::isWhitespace(scalar)) {
            return false;
        }
    }
    return !scalars.empty();
}

std::string joined(const std::vector<std::string>& characters, std::size_t begin, std::size_t end) {
    std::string text;
    for (std::size_t index = begin; index < end; ++index) {
        text += characters[index];
    }
    return text;
}

// A key with its characters, for equality and edit distance.
struct Key {
    std::string text;
    std::vector<std::string> characters;

    explicit Key(std::string nfcText) : text(std::move(nfcText)), characters(platform::graphemes(text)) {}
};

struct Target {
    Key key;
    const std::string* term;
};

// Where the core of a token lies among its characters.
struct Split {
    std::size_t coreBegin = 0;
    std::size_t coreEnd = 0;
    bool hasCore() const { return coreEnd > coreBegin; }
};

Split split(const std::vector<std::string>& characters) {
    Split result;
    while (result.coreBegin < characters.size() && !isWordCharacter(characters[result.coreBegin])) {
        ++result.coreBegin;
    }
    result.coreEnd = characters.size();
    while (result.coreEnd > result.coreBegin && !isWordCharacter(characters[result.coreEnd - 1])) {
        --result.coreEnd;
    }
    return result;
}

struct Token {
    std::size_t begin = 0; // byte offsets into the text
    std::size_t end = 0;
    std::vector<std::string> characters;
    Split parts;
    std::string coreKey;

    std::string prefix() const { return joined(characters, 0, parts.coreBegin); }
    std::string suffix() const { return joined(characters, parts.coreEnd, characters.size()); }
};

std::vector<Token> tokenize(std::string_view text) {
    std::vector<Token> tokens;
    std::size_t offset = 0;
    Token current;
    bool inToken = false;
    for (std::string& character : platform::graphemes(text)) {
        std::size_t length = character.size();
        if (isSeparator(character)) {
            if (inToken) {
                tokens.push_back(std::move(current));
                current = Token{};
                inToken = false;
            }
        } else {
            if (!inToken) {
                current.begin = offset;
                inToken = true;
            }
            current.end = offset + length;
            current.characters.push_back(std::move(character));
        }
        offset += length;
    }
    if (inToken) {
        tokens.push_back(std::move(current));
    }
    for (Token& token : tokens) {
        token.parts = split(token.characters);
        token.coreKey =
            Vocabulary::matchKey(joined(token.characters, token.parts.coreBegin, token.parts.coreEnd));
    }
    return tokens;
}

std::vector<Target> targetsOf(const std::vector<VocabularyEntry>& entries) {
    std::vector<Target> targets;
    for (const VocabularyEntry& entry : entries) {
        if (std::string key = Vocabulary::matchKey(entry.term); !key.empty()) {
            targets.push_back(Target{Key(std::move(key)), &entry.term});
        }
        if (entry.spoken) {
            if (std::string key = Vocabulary::matchKey(*entry.spoken); !key.empty()) {
                targets.push_back(Target{Key(std::move(key)), &entry.term});
            }
        }
    }
    return targets;
}

// The term as it replaces a heard word that began with a capital: a term stored with
// a lower-case first letter takes the capital; nothing else changes case.
std::string casedTerm(const std::string& term, const Token& firstToken) {
    char32_t heard = firstScalar(firstToken.characters[firstToken.parts.coreBegin]);
    char32_t wanted = firstScalar(term);
    if (platform::isUppercase(heard) && platform::isLetter(wanted) && platform::isLowercase(wanted)) {
        return platform::uppercasedFirstCharacter(term);
    }
    return term;
}

class Rewriter {
public:
    Rewriter(std::string_view text, std::vector<Target> targets, const platform::SpellChecker& spellChecker)
        : text_(text), targets_(std::move(targets)), spellChecker_(spellChecker), tokens_(tokenize(text)) {}

    std::string run() {
        std::size_t index = 0;
        while (index < tokens_.size()) {
            if (std::size_t consumed = replaceWindowAt(index); consumed > 0) {
                index += consumed;
            } else {
                ++index;
            }
        }
        result_.append(text_.substr(cursor_));
        return std::move(result_);
    }

private:
    // Tries the windows starting at `index`, longest first; the number of tokens
    // replaced, 0 when none was.
    std::size_t replaceWindowAt(std::size_t index) {
        for (std::size_t size = longestWindow; size >= 1; --size) {
            if (index + size > tokens_.size()) {
                continue;
            }
            const Token& first = tokens_[index];
            const Token& last = tokens_[index + size - 1];
            // A window must begin and end with a word: a lone punctuation token at its
            // edge adds nothing to the key, and replacing it would silently drop it.
            // The shorter window without it is tried next.
            if (!first.parts.hasCore() || !last.parts.hasCore()) {
                continue;
            }
            std::string concatenated;
            for (std::size_t offset = 0; offset < size; ++offset) {
                concatenated += tokens_[index + offset].coreKey;
            }
            Key windowKey(platform::normalized(concatenated, platform::NormalizationForm::nfc));
            if (windowKey.text.empty()) {
                continue;
            }
            if (const Target* exact = exactMatch(windowKey)) {
                replace(index, size, *exact->term);
                return size;
            }
            const Target* near = nearMatch(windowKey);
            if (!near) {
                continue;
            }
            for (std::size_t offset = 0; offset < size; ++offset) {
                if (!isOrdinaryWord(tokens_[index + offset].coreKey)) {
                    replace(index, size, *near->term);
                    return size;
                }
            }
            // Every heard word is an ordinary word: this window stays, and no other
            // target is tried for it.
        }
        return 0;
    }

    const Target* exactMatch(const Key& windowKey) const {
        for (const Target& target : targets_) {
            if (target.key.text == windowKey.text) {
                return &target;
            }
        }
        return nullptr;
    }

    const Target* nearMatch(const Key& windowKey) const {
        for (const Target& target : targets_) {
            const std::size_t length = target.key.characters.size();
            if (length < nearMatchMinimumLength) {
                continue;
            }
            // A length difference of two or more is already too far apart.
            const std::size_t windowLength = windowKey.characters.size();
            if ((length > windowLength ? length - windowLength : windowLength - length) > 1) {
                continue;
            }
            if (sonqua::StringUtils::levenshteinDistance(target.key.characters, windowKey.characters) < 2) {
                return &target;
            }
        }
        return nullptr;
    }

    bool isOrdinaryWord(const std::string& key) {
        if (key.empty()) {
            return true;
        }
        if (auto cached = ordinaryWords_.find(key); cached != ordinaryWords_.end()) {
            return cached->second;
        }
        bool ordinary = !spellChecker_.firstMisspelledWord(key, spellingLanguage) &&
                        !spellChecker_.correction(key, spellingLanguage);
        ordinaryWords_.emplace(key, ordinary);
        return ordinary;
    }

    void replace(std::size_t index, std::size_t size, const std::string& term) {
        const Token& first = tokens_[index];
        const Token& last = tokens_[index + size - 1];
        result_.append(text_.substr(cursor_, first.begin - cursor_));
        result_ += first.prefix();
        result_ += casedTerm(term, first);
        result_ += last.suffix();
        cursor_ = last.end;
    }

    std::string_view text_;
    std::vector<Target> targets_;
    const platform::SpellChecker& spellChecker_;
    std::vector<Token> tokens_;
    std::unordered_map<std::string, bool> ordinaryWords_;
    std::string result_;
    std::size_t cursor_ = 0;
};

} // namespace

std::string Vocabulary::matchKey(std::string_view text) {
    std::string key;
    for (char32_t scalar : platform::codePoints(platform::lowercased(text))) {
        if (scalar == U'\'' || platform::isAlphanumeric(scalar)) {
            platform::appendUtf8(key, scalar);
        }
    }
    return platform::normalized(key, platform::NormalizationForm::nfc);
}

int Vocabulary::editDistance(std::string_view first, std::string_view second) {
    return sonqua::StringUtils::levenshteinDistance(first, second);
}

Vocabulary::TokenParts Vocabulary::splitToken(std::string_view token) {
    std::vector<std::string> characters = platform::graphemes(token);
    Split parts = split(characters);
    if (!parts.hasCore()) {
        return TokenParts{std::string(token), {}, {}};
    }
    return TokenParts{joined(characters, 0, parts.coreBegin),
                      joined(characters, parts.coreBegin, parts.coreEnd),
                      joined(characters, parts.coreEnd, characters.size())};
}

std::string Vocabulary::apply(std::string_view text, const std::vector<VocabularyEntry>& entries,
                              const platform::SpellChecker& spellChecker) {
    std::vector<Target> targets = targetsOf(entries);
    if (targets.empty()) {
        return std::string(text);
    }
    return Rewriter(text, std::move(targets), spellChecker).run();
}

} // namespace tamsel
