#include "Core/Transcription/Fillers.h"

#include <algorithm>
#include <array>
#include <optional>
#include <vector>

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"

namespace tamsel {

namespace {

constexpr std::array<std::string_view, 9> fillers{"um",  "uh",  "umm",    "uhh", "er",
                                                  "erm", "hmm", "mm-hmm", "mhm"};
// Every filler starts with one of these letters: most words are ruled out at their first.
constexpr bool isFillerInitial(char c) {
    return c == 'u' || c == 'e' || c == 'h' || c == 'm';
}
static_assert(std::ranges::all_of(fillers,
                                  [](std::string_view filler) { return isFillerInitial(filler.front()); }));

bool isFiller(std::string_view lowercasedCore) {
    if (lowercasedCore.empty() || !isFillerInitial(lowercasedCore.front())) {
        return false;
    }
    return std::ranges::find(fillers, lowercasedCore) != fillers.end();
}

// Words said twice on purpose ("I had had enough", "that that works").
constexpr std::array<std::string_view, 2> allowedRepeats{"had", "that"};

// A character counts as a letter or number by its first scalar. (Letters, marks and
// numbers: a cluster starts with a mark only when the mark stands alone.)
bool isWordCharacter(std::string_view character) {
    return !character.empty() && platform::isAlphanumeric(platform::decodeUtf8(character).value);
}

// Views into the token split.
struct TokenParts {
    std::string_view prefix;
    std::string_view core;
    std::string_view suffix;
};

// `ascii`: whether the token is ASCII, known to the caller.
TokenParts splitToken(std::string_view token, bool ascii) {
    std::size_t coreBegin = std::string_view::npos;
    std::size_t coreEnd = 0;
    const auto take = [&](std::size_t begin, std::size_t end) {
        if (coreBegin == std::string_view::npos) {
            coreBegin = begin;
        }
        coreEnd = end;
    };
    // An ASCII token's characters are its bytes: its core runs from the first letter or digit to the last.
    if (ascii) {
        std::size_t first = 0;
        while (first < token.size() && !platform::isASCIIAlphanumeric(token[first])) {
            ++first;
        }
        if (first < token.size()) {
            std::size_t last = token.size() - 1;
            while (!platform::isASCIIAlphanumeric(token[last])) {
                --last;
            }
            take(first, last + 1);
        }
    } else {
        platform::visitGraphemes(token, [&](std::size_t begin, std::size_t end) {
            if (isWordCharacter(token.substr(begin, end - begin))) {
                take(begin, end);
            }
            return true;
        });
    }
    if (coreBegin == std::string_view::npos) {
        return TokenParts{token, {}, {}};
    }
    return TokenParts{token.substr(0, coreBegin), token.substr(coreBegin, coreEnd - coreBegin),
                      token.substr(coreEnd)};
}

// Lower case by the full Unicode rules, which leave ASCII as ASCII; into a buffer kept from word to word.
void lowercaseInto(std::string_view core, bool ascii, std::string& lowered) {
    if (!ascii) {
        lowered = platform::lowercased(core);
        return;
    }
    lowered.resize(core.size());
    for (std::size_t index = 0; index < core.size(); ++index) {
        lowered[index] = platform::lowercasedASCII(core[index]);
    }
}

// The text's whitespace-separated tokens one by one, as views into the text. Well-formed UTF-8 is kept
// byte for byte; a token holding an ill-formed sequence is given repaired, each such sequence one
// U+FFFD, in a buffer of the walk's own that the next token reuses.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    std::optional<std::string_view> next() {
        while (offset_ < text_.size() && separatorLength(offset_) > 0) {
            offset_ += separatorLength(offset_);
        }
        if (offset_ == text_.size()) {
            return std::nullopt;
        }
        const std::size_t begin = offset_;
        bool wellFormed = true;
        while (offset_ < text_.size()) {
            const auto byte = static_cast<unsigned char>(text_[offset_]);
            if (byte < 0x80) {
                if (platform::isASCIIWhitespace(static_cast<char>(byte))) {
                    break;
                }
                ++offset_;
                continue;
            }
            const platform::DecodedCodePoint scalar = platform::decodeUtf8(text_.substr(offset_));
            if (platform::isWhitespace(scalar.value)) {
                break;
            }
            wellFormed = wellFormed && scalar.wellFormed;
            offset_ += scalar.length;
        }
        const std::string_view token = text_.substr(begin, offset_ - begin);
        return wellFormed ? token : repaired(token);
    }

private:
    // The bytes of the separator at `offset`, 0 when none is there.
    std::size_t separatorLength(std::size_t offset) const {
        const auto byte = static_cast<unsigned char>(text_[offset]);
        if (byte < 0x80) {
            return platform::isASCIIWhitespace(static_cast<char>(byte)) ? 1 : 0;
        }
        const platform::DecodedCodePoint scalar = platform::decodeUtf8(text_.substr(offset));
        return platform::isWhitespace(scalar.value) ? scalar.length : 0;
    }

    std::string_view repaired(std::string_view token) {
        repaired_.clear();
        for (std::size_t offset = 0; offset < token.size();) {
            const platform::DecodedCodePoint scalar = platform::decodeUtf8(token.substr(offset));
            if (scalar.wellFormed) {
                repaired_.append(token.substr(offset, scalar.length));
            } else {
                platform::appendUtf8(repaired_, scalar.value);
            }
            offset += scalar.length;
        }
        return repaired_;
    }

    std::string_view text_;
    std::size_t offset_ = 0;
    std::string repaired_;
};

// Lower case by the character's own properties: a lower-case scalar, or a cased
// character that lower-casing leaves alone.
bool isLowercaseCharacter(std::string_view character) {
    std::vector<char32_t> scalars = platform::codePoints(character);
    if (scalars.size() == 1 && platform::isLowercase(scalars.front())) {
        return true;
    }
    return platform::lowercased(character) == character && platform::uppercased(character) != character;
}

// The kept tokens, written straight into the caller's text with one space between them. Only the last
// kept token still changes (a comma dropped, a repeat's suffix added), and it is the text's end.
class Output {
public:
    explicit Output(std::string& to)
        : to_(to), start_(to.size()), separatorStart_(to.size()), lastStart_(to.size()) {}

    bool empty() const { return !any_; }
    std::string_view last() const { return std::string_view(to_).substr(lastStart_); }

    // Adds a token as it was heard.
    void add(std::string_view token) {
        startToken();
        to_.append(token);
    }
    void add(std::string_view prefix, std::string_view core, std::string_view suffix) {
        startToken();
        to_.append(prefix);
        to_.append(core);
        to_.append(suffix);
    }
    void extendLast(std::string_view suffix) { to_.append(suffix); }
    void removeTrailingComma() {
        if (to_.size() > lastStart_ && to_.back() == ',') {
            to_.pop_back();
            // A lone comma taken away leaves a token of nothing: its space goes with it, or the text
            // would show two spaces, or end in one. It still counts as the last token, with no core.
            if (to_.size() == lastStart_) {
                to_.resize(separatorStart_);
                lastStart_ = to_.size();
            }
        }
    }

private:
    void startToken() {
        separatorStart_ = to_.size();
        if (to_.size() > start_) {
            to_ += ' ';
        }
        lastStart_ = to_.size();
        any_ = true;
    }

    std::string& to_;
    std::size_t start_;
    std::size_t separatorStart_;
    std::size_t lastStart_;
    bool any_ = false;
};

} // namespace

std::string Fillers::strip(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    appendStripped(text, result);
    return result;
}

void Fillers::appendStripped(std::string_view text, std::string& to) {
    Output output(to);
    // The lower-cased core of the last kept token, for the repeat test, and of the token at hand.
    std::string lastCore;
    std::string core;
    std::string capitalized;
    bool capitalizeNext = false;
    bool droppedFiller = false;

    // Text that is ASCII throughout is asked about once, not word by word.
    const bool asciiText = platform::isASCII(text);
    Tokens tokens(text);
    while (const std::optional<std::string_view> word = tokens.next()) {
        const bool ascii = asciiText || platform::isASCII(*word);
        const TokenParts token = splitToken(*word, ascii);
        lowercaseInto(token.core, ascii, core);

        if (token.prefix.empty() && isFiller(core)) {
            if (output.empty()) {
                capitalizeNext = true;
            } else {
                droppedFiller = true;
                const std::string_view last = output.last();
                if (splitToken(last, platform::isASCII(last)).suffix.find_first_of(".?!") !=
                    std::string_view::npos) {
                    capitalizeNext = true;
                }
            }
            continue;
        }

        if (droppedFiller) {
            output.removeTrailingComma();
        }
        if (!output.empty() && lastCore == core &&
            std::ranges::find(allowedRepeats, core) == allowedRepeats.end()) {
            output.removeTrailingComma();
            output.extendLast(token.suffix);
            droppedFiller = false;
            continue;
        }
        std::string_view shownCore = token.core;
        if (capitalizeNext && !token.core.empty()) {
            std::string_view first = platform::firstGrapheme(token.core);
            if (isLowercaseCharacter(first)) {
                capitalized = platform::uppercasedFirstCharacter(token.core);
                shownCore = capitalized;
                // Lower-casing an upper-cased letter need not give it back (ß, SS, ss).
                lowercaseInto(capitalized, platform::isASCII(capitalized), core);
            }
        }
        if (shownCore.data() == token.core.data()) {
            output.add(*word);
        } else {
            output.add(token.prefix, shownCore, token.suffix);
        }
        std::swap(lastCore, core);
        capitalizeNext = false;
        droppedFiller = false;
    }
    if (droppedFiller && !output.empty()) {
        output.removeTrailingComma();
    }
}

} // namespace tamsel
