#include "textnorm/src/tn/en/Roman.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"
#include "textnorm/src/tn/en/Ordinal.h"

namespace textnorm::tn::en::roman {

namespace {

std::int64_t letter_value(char upper) {
    switch (upper) {
    case 'I':
        return 1;
    case 'V':
        return 5;
    case 'X':
        return 10;
    case 'L':
        return 50;
    case 'C':
        return 100;
    case 'D':
        return 500;
    case 'M':
        return 1000;
    default:
        return 0;
    }
}

// Read right to left: a letter worth less than the largest seen so far is subtracted.
// No well-formedness test beyond that (IIII gives 4, IC gives 99).
std::optional<std::int64_t> numeral_value(std::string_view numeral) {
    std::int64_t total = 0;
    std::int64_t largest = 0;
    for (auto it = numeral.rbegin(); it != numeral.rend(); ++it) {
        const char upper = ascii_upper(*it);
        const std::int64_t value = letter_value(upper);
        if (value == 0) {
            return std::nullopt;
        }
        // Bounded by the text's length times 1000, far inside 64 bits.
        total += value < largest ? -value : value;
        largest = std::max(largest, value);
    }
    // A run of subtractions can reach zero or below (IIIIIIIIIIIX); that is no number.
    if (total <= 0) {
        return std::nullopt;
    }
    return total;
}

bool is_keyword(std::string_view keyword) {
    static constexpr std::array<std::string_view, 6> keywords{"part",    "class",   "chapter",
                                                              "article", "section", "paragraph"};
    const std::string lowered = ascii_lower(keyword);
    for (std::string_view candidate : keywords) {
        if (candidate == lowered) {
            return true;
        }
    }
    return false;
}

// One capital letter followed only by small letters: Louis, Henry.
bool is_name(std::string_view word) {
    if (word.size() < 2 || !is_upper(word.front())) {
        return false;
    }
    for (char c : word.substr(1)) {
        if (!is_lower(c)) {
            return false;
        }
    }
    return true;
}

bool all_capitals(std::string_view word) {
    for (char c : word) {
        if (!is_upper(c)) {
            return false;
        }
    }
    return true;
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    const std::size_t space = text.find(' ');
    if (space == std::string_view::npos) {
        return std::nullopt;
    }
    const std::string_view keyword = text.substr(0, space);
    const std::string_view numeral = trim(text.substr(space + 1));
    if (numeral.empty()) {
        return std::nullopt;
    }
    const auto value = numeral_value(numeral);
    if (!value) {
        return std::nullopt;
    }
    if (is_keyword(keyword)) {
        return std::string(keyword) + " " + number_to_words(*value);
    }
    // After a name only a numeral in capitals counts, so that "We did" stays words.
    if (numeral.size() > 1 && is_name(keyword) && all_capitals(numeral)) {
        return std::string(keyword) + " " + ordinal::number_to_ordinal_words(*value);
    }
    return std::nullopt;
}

} // namespace textnorm::tn::en::roman
