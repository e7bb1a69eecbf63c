/*
 * Reads a telephone number aloud in one of two ways. parse tries the dashed form with letter words
 * first when there is a dash, and otherwise, or when that form is refused, falls back to plain
 * digit groups. Both ways check the whole text before they build any output, and commas mark the
 * pauses between number groups.
 */
#include "textnorm/src/tn/en/Telephone.h"

#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/NumberWords.h"

namespace textnorm::tn::en::telephone {

namespace {

bool is_group_separator(char c) {
    return c == ' ' || c == '(' || c == ')' || c == '-' || c == '.';
}

// 1-800-FLOWERS: digit parts as whole numbers, letter parts as written.
std::optional<std::string> parse_lettered(std::string_view text) {
    // Three parts or more are needed, with at least one of digits and one of letters. Thus
    // 555-123-4567 is refused here and is left to parse_digits, while a mixed part such as 4U
    // refuses the whole text.
    const auto parts = split(text, '-');
    if (parts.size() < 3) {
        return std::nullopt;
    }
    bool anyDigits = false;
    bool anyLetters = false;
    for (std::string_view part : parts) {
        // Lower-case letters are not allowed, so a letter part is upper-case.
        for (char c : part) {
            if (is_lower(c)) {
                return std::nullopt;
            }
        }
        if (all_digits(part)) {
            anyDigits = true;
        } else if (all_letters(part)) {
            anyLetters = true;
        } else {
            return std::nullopt;
        }
    }
    if (!anyDigits || !anyLetters) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const bool last = i + 1 == parts.size();
        if (all_letters(parts[i])) {
            out.append(parts[i]);
            // A letter part is followed by a space and a digit part by a comma: 1-800-FLOWERS
            // gives one, eight hundred, FLOWERS.
            if (!last) {
                out.push_back(' ');
            }
            continue;
        }
        const auto value = parse_digits_i64(parts[i]);
        if (!value) {
            return std::nullopt;
        }
        out.append(number_to_words(*value));
        if (!last) {
            out.append(", ");
        }
    }
    return out;
}

std::optional<std::string> parse_digits(std::string_view text) {
    std::size_t digits = 0;
    bool separator = false;
    for (char c : text) {
        if (is_digit(c)) {
            ++digits;
        } else if (is_group_separator(c)) {
            separator = true;
        } else if (c != '+') {
            return std::nullopt;
        }
    }
    // A plus sign does not count as a separator, so 5551234 and +15551234 are both refused, while
    // 555-1234 has the seven digits and the dash it needs.
    if (digits < 7 || !separator) {
        return std::nullopt;
    }
    const bool plus = text.starts_with('+');
    const auto groups = split_phone_groups(plus ? trim_start(text.substr(1)) : text);
    if (groups.empty()) {
        return std::nullopt;
    }
    std::string out;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        // The plus is spoken before the first group only, with no comma after it.
        if (i > 0) {
            out.append(", ");
        } else if (plus) {
            out.append("plus ");
        }
        out.append(spell_digits(groups[i]));
    }
    return out;
}

} // namespace

std::vector<std::string> split_phone_groups(std::string_view text) {
    std::vector<std::string> groups;
    std::string current;
    for (char c : text) {
        if (is_digit(c)) {
            current.push_back(c);
        } else if (is_group_separator(c)) {
            if (!current.empty()) {
                groups.push_back(std::move(current));
                // A moved-from string has an unspecified value, so it is cleared before the next
                // group is collected.
                current.clear();
            }
        }
    }
    if (!current.empty()) {
        groups.push_back(std::move(current));
    }
    return groups;
}

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    if (text.empty()) {
        return std::nullopt;
    }
    if (text.find('-') != std::string_view::npos) {
        if (auto lettered = parse_lettered(text)) {
            return lettered;
        }
    }
    return parse_digits(text);
}

} // namespace textnorm::tn::en::telephone
