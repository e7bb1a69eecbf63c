#include "Core/Transcription/Fillers.h"

#include <algorithm>
#include <array>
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

// Whether two cores are the same word. A core is lower-cased, or ASCII in any case: no lower-cased text
// holds an upper-case ASCII letter, so ignoring ASCII case compares either kind as if both were
// lower-cased. Neighbouring words mostly differ in length or first letter, asked before the whole.
bool sameCore(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    return a.empty() || (platform::lowercasedASCII(a.front()) == platform::lowercasedASCII(b.front()) &&
                         platform::equalsIgnoringASCIICase(a, b));
}

bool isFiller(std::string_view core) {
    if (core.empty() || !isFillerInitial(platform::lowercasedASCII(core.front()))) {
        return false;
    }
    return std::ranges::any_of(fillers, [&](std::string_view filler) { return sameCore(filler, core); });
}

// Words said twice on purpose ("I had had enough", "that that works").
constexpr std::array<std::string_view, 2> allowedRepeats{"had", "that"};

bool isAllowedRepeat(std::string_view core) {
    return std::ranges::any_of(allowedRepeats, [&](std::string_view word) { return sameCore(word, core); });
}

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

// The token cut at its core's bounds. (Views made from the pointer: the bounds are known to lie in the
// token, and substr would check them again on every word.)
TokenParts cutAt(std::string_view token, std::size_t coreBegin, std::size_t coreEnd) {
    const char* data = token.data();
    return TokenParts{std::string_view(data, coreBegin),
                      std::string_view(data + coreBegin, coreEnd - coreBegin),
                      std::string_view(data + coreEnd, token.size() - coreEnd)};
}

// An ASCII token's characters are its bytes: its core runs from the first letter or digit to the last.
// (Inline: it runs for nearly every word, and a call returns the parts through memory.)
inline TokenParts splitASCIIToken(std::string_view token) {
    std::size_t coreBegin = 0;
    while (coreBegin < token.size() && !platform::isASCIIAlphanumeric(token[coreBegin])) {
        ++coreBegin;
    }
    if (coreBegin == token.size()) {
        return TokenParts{token, {}, {}};
    }
    std::size_t coreEnd = token.size();
    while (!platform::isASCIIAlphanumeric(token[coreEnd - 1])) {
        --coreEnd;
    }
    return cutAt(token, coreBegin, coreEnd);
}

TokenParts splitUnicodeToken(std::string_view token) {
    std::size_t coreBegin = std::string_view::npos;
    std::size_t coreEnd = 0;
    platform::visitGraphemes(token, [&](std::size_t begin, std::size_t end) {
        if (isWordCharacter(token.substr(begin, end - begin))) {
            if (coreBegin == std::string_view::npos) {
                coreBegin = begin;
            }
            coreEnd = end;
        }
        return true;
    });
    if (coreBegin == std::string_view::npos) {
        return TokenParts{token, {}, {}};
    }
    return cutAt(token, coreBegin, coreEnd);
}

// `ascii`: whether the token is ASCII, known to the caller.
TokenParts splitToken(std::string_view token, bool ascii) {
    return ascii ? splitASCIIToken(token) : splitUnicodeToken(token);
}

// Letters, digits and punctuation of ASCII: no white space, control character or part of a longer
// character.
bool isPrintableASCII(char c) {
    return c > ' ' && static_cast<unsigned char>(c) < 0x7F;
}

// A token of the text: a view into the text itself, or, when it holds an ill-formed sequence, into a
// buffer of the walk's own that the next token reuses, with each such sequence repaired to one U+FFFD.
struct TextToken {
    std::string_view text;
    std::size_t offset = 0; // where the token starts in the text
    bool ascii = true;
    bool repaired = false;
};

// The text's whitespace-separated tokens one by one. Well-formed UTF-8 is kept byte for byte.
class Tokens {
public:
    explicit Tokens(std::string_view text) : text_(text) {}

    // The next token into `token`; false at the text's end.
    bool next(TextToken& token) {
        std::size_t at = offset_;
        // Words are mostly parted by one space, told apart here from other separators.
        while (at < text_.size() && text_[at] == ' ') {
            ++at;
        }
        while (at < text_.size()) {
            const std::size_t length = separatorLength(at);
            if (length == 0) {
                break;
            }
            at += length;
        }
        offset_ = at;
        if (at == text_.size()) {
            return false;
        }
        token.offset = at;
        token.ascii = true;
        token.repaired = false;
        bool wellFormed = true;
        while (at < text_.size()) {
            // Printable ASCII first, in a loop of its own: it is nearly every byte of speech.
            while (at < text_.size() && isPrintableASCII(text_[at])) {
                ++at;
            }
            if (at == text_.size()) {
                break;
            }
            const auto byte = static_cast<unsigned char>(text_[at]);
            if (byte < 0x80) {
                if (platform::isASCIIWhitespace(static_cast<char>(byte))) {
                    break;
                }
                ++at;
                continue;
            }
            const platform::DecodedCodePoint scalar = platform::decodeUtf8(text_.substr(at));
            if (platform::isWhitespace(scalar.value)) {
                break;
            }
            token.ascii = false;
            wellFormed = wellFormed && scalar.wellFormed;
            at += scalar.length;
        }
        offset_ = at;
        token.text = std::string_view(text_.data() + token.offset, at - token.offset);
        if (!wellFormed) {
            token.text = repaired(token.text);
            token.repaired = true;
        }
        return true;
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

// The kept tokens, written into the caller's text with one space between them. Most speech is spaced
// so already: tokens of the text that follow each other with one space between are held as one run of
// the text and written in one append, when a token breaks the run or the last token must change. Only
// the last kept token still changes (a comma dropped, a repeat's suffix added), and once the run is
// written it is the text's end.
class Output {
public:
    Output(std::string_view text, std::string& to)
        : text_(text), to_(to), start_(to.size()), separatorStart_(to.size()), lastStart_(to.size()) {}

    bool empty() const { return !any_; }
    std::string_view last() {
        writeRun();
        return std::string_view(to_).substr(lastStart_);
    }

    // Adds the text's bytes from `begin` to `end` as one token.
    void addFromText(std::size_t begin, std::size_t end) {
        const bool continuesRun = runEnd_ > runBegin_ && begin == runEnd_ + 1 && text_[runEnd_] == ' ';
        startToken();
        if (continuesRun) {
            runEnd_ = end;
            return;
        }
        writeRun();
        if (lastStart_ > separatorStart_) {
            to_ += ' ';
        }
        runBegin_ = begin;
        runEnd_ = end;
    }
    void add(std::string_view prefix, std::string_view core, std::string_view suffix) {
        startToken();
        writeRun();
        if (lastStart_ > separatorStart_) {
            to_ += ' ';
        }
        to_.append(prefix);
        to_.append(core);
        to_.append(suffix);
    }
    void extendLast(std::string_view suffix) {
        writeRun();
        to_.append(suffix);
    }
    void removeTrailingComma() {
        writeRun();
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
    void finish() { writeRun(); }

private:
    // Where the output ends once the run is written.
    std::size_t end() const { return to_.size() + (runEnd_ - runBegin_); }

    // Marks where the next token's separator and the token itself start.
    void startToken() {
        separatorStart_ = end();
        lastStart_ = separatorStart_ > start_ ? separatorStart_ + 1 : separatorStart_;
        any_ = true;
    }

    void writeRun() {
        to_.append(text_.substr(runBegin_, runEnd_ - runBegin_));
        runBegin_ = runEnd_ = 0;
    }

    std::string_view text_;
    std::string& to_;
    std::size_t start_;
    std::size_t separatorStart_;
    std::size_t lastStart_;
    // The run of the text not yet written, empty when runEnd_ == runBegin_.
    std::size_t runBegin_ = 0;
    std::size_t runEnd_ = 0;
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
    Output output(text, to);
    // The cores compared with the fillers and with the last kept token: an ASCII core as it stands in
    // the text, compared ignoring ASCII case, and any other lower-cased into a buffer (see sameCore).
    std::string_view lastCore;
    std::string lastLowered;
    std::string lowered;
    std::string capitalized;
    bool capitalizeNext = false;
    bool droppedFiller = false;

    Tokens tokens(text);
    TextToken word;
    while (tokens.next(word)) {
        const TokenParts token = word.ascii ? splitASCIIToken(word.text) : splitUnicodeToken(word.text);
        std::string_view core = token.core;
        if (!word.ascii) {
            lowered = platform::lowercased(token.core);
            core = lowered;
        }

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
        if (!output.empty() && sameCore(lastCore, core) && !isAllowedRepeat(core)) {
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
                // Lower-casing an upper-cased letter need not give it back (ß, SS, ss). An ASCII letter
                // does, and its core is compared ignoring case as it stands.
                if (!word.ascii) {
                    lowered = platform::lowercased(capitalized);
                    core = lowered;
                }
            }
        }
        if (shownCore.data() != token.core.data()) {
            output.add(token.prefix, shownCore, token.suffix);
        } else if (word.repaired) {
            output.add(word.text, {}, {});
        } else {
            output.addFromText(word.offset, word.offset + word.text.size());
        }
        if (core.data() == lowered.data()) {
            std::swap(lastLowered, lowered);
            lastCore = lastLowered;
        } else {
            lastCore = core;
        }
        capitalizeNext = false;
        droppedFiller = false;
    }
    if (droppedFiller && !output.empty()) {
        output.removeTrailingComma();
    }
    output.finish();
}

} // namespace tamsel
