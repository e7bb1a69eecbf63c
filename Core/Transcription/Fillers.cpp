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
constexpr std::array<std::string_view, 2> allowedRepeats{"had had", "that that"};

// A character counts as a letter or number by its first scalar. (Letters, marks and
// numbers: a cluster starts with a mark only when the mark stands alone.)
bool isWordCharacter(std::string_view character) {
    std::vector<char32_t> scalars = platform::codePoints(character);
    return !scalars.empty() && platform::isAlphanumeric(scalars.front());
}

struct Token {
    std::string prefix;
    std::string core;
    std::string suffix;

    std::string text() const { return prefix + core + suffix; }
};

Token splitToken(std::string_view token) {
    // An ASCII token's characters are its bytes.
    if (platform::isASCII(token)) {
        const auto isWord = [](char c) { return platform::isASCIIAlphanumeric(c); };
        const auto first = std::find_if(token.begin(), token.end(), isWord);
        if (first == token.end()) {
            return Token{std::string(token), {}, {}};
        }
        const auto last = std::find_if(token.rbegin(), token.rend(), isWord).base();
        return Token{std::string(token.begin(), first), std::string(first, last),
                     std::string(last, token.end())};
    }
    std::vector<std::string> characters = platform::graphemes(token);
    auto first = std::find_if(characters.begin(), characters.end(),
                              [](const std::string& character) { return isWordCharacter(character); });
    Token result;
    if (first == characters.end()) {
        result.prefix = std::string(token);
        return result;
    }
    auto last = std::find_if(characters.rbegin(), characters.rend(), [](const std::string& character) {
                    return isWordCharacter(character);
                }).base();
    for (auto character = characters.begin(); character != characters.end(); ++character) {
        std::string& part = character < first  ? result.prefix
                            : character < last ? result.core
                                               : result.suffix;
        part += *character;
    }
    return result;
}

// Lower case by the full Unicode rules, which leave ASCII as ASCII.
std::string lowercasedCore(std::string_view core) {
    return platform::isASCII(core) ? platform::lowercasedASCII(core) : platform::lowercased(core);
}

bool isASCIIWhitespace(unsigned char byte) {
    return byte == ' ' || (byte >= '\t' && byte <= '\r');
}

// Well-formed UTF-8 is kept byte for byte and each ill-formed sequence becomes U+FFFD; ASCII, nearly
// all of a transcript, is copied a run at a time.
std::vector<std::string> whitespaceSeparatedTokens(std::string_view text) {
    std::vector<std::string> tokens;
    std::string current;
    const auto finishToken = [&] {
        if (!current.empty()) {
            tokens.push_back(std::move(current));
            current.clear();
        }
    };
    for (std::size_t offset = 0; offset < text.size();) {
        const auto byte = static_cast<unsigned char>(text[offset]);
        if (byte < 0x80) {
            if (isASCIIWhitespace(byte)) {
                finishToken();
                ++offset;
                continue;
            }
            std::size_t end = offset + 1;
            while (end < text.size() && static_cast<unsigned char>(text[end]) < 0x80 &&
                   !isASCIIWhitespace(static_cast<unsigned char>(text[end]))) {
                ++end;
            }
            current.append(text.substr(offset, end - offset));
            offset = end;
            continue;
        }
        const platform::DecodedCodePoint scalar = platform::decodeUtf8(text.substr(offset));
        if (platform::isWhitespace(scalar.value)) {
            finishToken();
        } else if (scalar.wellFormed) {
            current.append(text.substr(offset, scalar.length));
        } else {
            platform::appendUtf8(current, scalar.value);
        }
        offset += scalar.length;
    }
    finishToken();
    return tokens;
}

bool endsWithComma(const std::string& token) {
    return !token.empty() && token.back() == ',';
}

void removeTrailingComma(std::string& token) {
    if (endsWithComma(token)) {
        token.pop_back();
    }
}

// Lower case by the character's own properties: a lower-case scalar, or a cased
// character that lower-casing leaves alone.
bool isLowercaseCharacter(std::string_view character) {
    std::vector<char32_t> scalars = platform::codePoints(character);
    if (scalars.size() == 1 && platform::isLowercase(scalars.front())) {
        return true;
    }
    return platform::lowercased(character) == character && platform::uppercased(character) != character;
}

} // namespace

std::string Fillers::strip(std::string_view text) {
    std::vector<std::string> output;
    // The lower-cased core of each output token, for the repeat test.
    std::vector<std::string> outputCores;
    bool capitalizeNext = false;
    bool droppedFiller = false;

    for (const std::string& word : whitespaceSeparatedTokens(text)) {
        Token token = splitToken(word);
        std::string core = lowercasedCore(token.core);

        if (token.prefix.empty() && std::ranges::find(fillers, core) != fillers.end()) {
            if (output.empty()) {
                capitalizeNext = true;
            } else {
                droppedFiller = true;
                std::string lastSuffix = splitToken(output.back()).suffix;
                if (lastSuffix.find_first_of(".?!") != std::string::npos) {
                    capitalizeNext = true;
                }
            }
            continue;
        }

        if (droppedFiller) {
            removeTrailingComma(output.back());
        }
        if (!output.empty() && outputCores.back() == core &&
            std::ranges::find(allowedRepeats, outputCores.back() + " " + core) == allowedRepeats.end()) {
            removeTrailingComma(output.back());
            output.back() += token.suffix;
            droppedFiller = false;
            continue;
        }
        if (capitalizeNext && !token.core.empty()) {
            std::string_view first = platform::firstGrapheme(token.core);
            if (isLowercaseCharacter(first)) {
                token.core = platform::uppercasedFirstCharacter(token.core);
                // Lower-casing an upper-cased letter need not give it back (ß, SS, ss).
                core = lowercasedCore(token.core);
            }
        }
        output.push_back(token.text());
        outputCores.push_back(std::move(core));
        capitalizeNext = false;
        droppedFiller = false;
    }
    if (droppedFiller && !output.empty()) {
        removeTrailingComma(output.back());
    }

    std::string result;
    for (const std::string& token : output) {
        if (!result.empty()) {
            result += ' ';
        }
        result += token;
    }
    return result;
}

} // namespace tamsel
