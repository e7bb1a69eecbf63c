/*
 * Reads an equation aloud piece by piece. parse sets each operator off with spaces, splits the
 * text at white space and turns each piece into an operator word, a number or unchanged letters.
 * One piece of any other kind makes the whole result none.
 */
#include "textnorm/src/tn/en/Math.h"

#include <vector>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::math {

namespace {

std::string_view operator_word(std::string_view piece) {
    if (piece == "*") {
        return "times";
    }
    if (piece == "+") {
        return "plus";
    }
    if (piece == "-") {
        return "minus";
    }
    if (piece == "/") {
        return "divided by";
    }
    if (piece == "=") {
        return "equals";
    }
    return {};
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    // The equals sign is required, so "2+2" alone gives none.
    if (text.find('=') == std::string_view::npos) {
        return std::nullopt;
    }
    std::string spaced;
    // After this loop "2+2=4" splits into the same five pieces as "2 + 2 = 4".
    for (char c : text) {
        if (c == '=' || c == '+' || c == '-' || c == '*' || c == '/') {
            spaced += ' ';
            spaced += c;
            spaced += ' ';
        } else {
            spaced += c;
        }
    }
    std::vector<std::string> words;
    for (std::string_view piece : split_white_space(spaced)) {
        if (const std::string_view word = operator_word(piece); !word.empty()) {
            words.emplace_back(word);
        } else if (all_digits(piece)) {
            const auto value = parse_digits_i64(piece);
            if (!value) {
                return std::nullopt;
            }
            words.push_back(number_to_words(*value));
        } else if (all_letters(piece)) {
            words.emplace_back(piece);
        } else {
            // Mixed pieces such as "2a" or "1.5" end here.
            return std::nullopt;
        }
    }
    return join(words, " ");
}

} // namespace textnorm::tn::en::math
