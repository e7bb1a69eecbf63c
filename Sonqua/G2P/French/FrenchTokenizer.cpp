/*
 * Splits French text into tokens in one left-to-right pass over grapheme clusters, so a letter and
 * its combining accent stay together. The branches share one cursor, and whitespace survives only
 * as a flag handed to the next token. For example, "l'eau, 3" gives the word "l'eau" and the
 * symbol ",".
 */
#include "Sonqua/G2P/French/FrenchTokenizer.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/CharacterProperties.h"
#include "Platform/Text/Graphemes.h"

namespace sonqua::FrenchPhonology {

namespace {

bool characterIsWhitespace(const std::string& character) {
    auto scalars = platform::codePoints(character);
    return !scalars.empty() && platform::isWhitespace(scalars.front());
}

} // namespace

std::vector<Token> tokenize(std::string_view text) {
    const std::vector<std::string> characters = platform::graphemes(text);
    const auto letterAt = [&](std::size_t at) {
        return at < characters.size() && platform::characterIsLetter(characters[at]);
    };
    std::vector<Token> tokens;
    bool pendingSpace = false;
    std::size_t at = 0;
    while (at < characters.size()) {
        const std::string& character = characters[at];
        if (characterIsWhitespace(character)) {
            pendingSpace = true;
            ++at;
        } else if (platform::characterIsLetter(character)) {
            std::string word;
            const auto takeLetters = [&] {
                while (letterAt(at)) {
                    word += characters[at++];
                }
            };
            takeLetters();
            // A joiner is taken only when a letter follows it, so the hyphen of "dit-" becomes a
            // symbol token, while the apostrophe of "l'" is left to the check after this loop.
            while (at + 1 < characters.size() && (characters[at] == "'" || characters[at] == "-") &&
                   letterAt(at + 1)) {
                word += characters[at++];
                takeLetters();
            }
            if (at < characters.size() && characters[at] == "'") {
                word += characters[at++];
            }
            tokens.push_back({std::move(word), true, pendingSpace});
            pendingSpace = false;
        } else if (platform::characterIsNumber(character) || character == "_") {
            // pendingSpace stays set, so in "a 3b" the word "b" still reports the space before the
            // digit.
            ++at;
        } else {
            tokens.push_back({character, false, pendingSpace});
            pendingSpace = false;
            ++at;
        }
    }
    return tokens;
}

} // namespace sonqua::FrenchPhonology
