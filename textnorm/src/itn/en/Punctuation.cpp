/*
 * Replaces the spoken name of a punctuation mark by the mark itself when the name is the whole
 * text. The text is lower-cased and trimmed, then compared with the keys of one constant table;
 * anything else gives no result.
 */
#include "textnorm/src/itn/en/Punctuation.h"

#include <array>
#include <utility>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"

namespace textnorm::itn::en::punctuation {

namespace {

// Keys are lower-case with single spaces, because the text is compared exactly. Row order has no
// effect, as no key occurs twice and partial matches do not count.
constexpr std::array<std::pair<std::string_view, std::string_view>, 38> PUNCTUATION{{
    {"exclamation point", "!"},
    {"exclamation mark", "!"},
    {"question mark", "?"},
    {"open parenthesis", "("},
    {"close parenthesis", ")"},
    {"left parenthesis", "("},
    {"right parenthesis", ")"},
    {"open bracket", "["},
    {"close bracket", "]"},
    {"left bracket", "["},
    {"right bracket", "]"},
    {"open brace", "{"},
    {"close brace", "}"},
    {"left brace", "{"},
    {"right brace", "}"},
    {"double quote", "\""},
    {"single quote", "'"},
    {"forward slash", "/"},
    {"back slash", "\\"},
    {"period", "."},
    {"dot", "."},
    {"comma", ","},
    {"colon", ":"},
    {"semicolon", ";"},
    {"hyphen", "-"},
    {"dash", "-"},
    {"ellipsis", "..."},
    {"ampersand", "&"},
    {"asterisk", "*"},
    {"at sign", "@"},
    {"hash", "#"},
    {"percent", "%"},
    {"plus", "+"},
    {"equals", "="},
    {"tilde", "~"},
    {"underscore", "_"},
    {"pipe", "|"},
    {"slash", "/"},
}};

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string lowered = lower(span);
    const std::string_view trimmed = platform::trimmingWhitespace(lowered);
    for (const auto& [spoken, symbol] : PUNCTUATION) {
        // «Question Mark» gives ? in any letter case, but «question mark please» and an empty text
        // match no row.
        if (trimmed == spoken) {
            return std::string(symbol);
        }
    }
    return std::nullopt;
}

} // namespace textnorm::itn::en::punctuation
