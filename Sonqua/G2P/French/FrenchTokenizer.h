#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonqua::FrenchPhonology {

// One token of French text: a word (which keeps inner apostrophes and hyphens, and one trailing
// apostrophe of an elided article) or a single punctuation or symbol character.
struct Token {
    std::string text;
    bool isWord = false;
    bool spaceBefore = false;
    bool operator==(const Token&) const = default;
};

// Whitespace only sets the next token's spaceBefore; numbers and "_" are dropped.
std::vector<Token> tokenize(std::string_view text);

} // namespace sonqua::FrenchPhonology
