#include "textnorm/src/itn/en/Cardinal.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"

namespace textnorm::itn::en::cardinal {

namespace {

// No spoken number comes near this many words. The bound keeps the work, and the nesting
// of the hundreds form («nineteen hundred nineteen hundred ...»), small for any input.
constexpr std::size_t MAX_NUMBER_WORDS = 256;

// Lower-cased words without the "and" and "a" of number phrases: "and" directly after a
// scale word («one hundred and five»), "a" directly before one («a hundred»). Anywhere
// else they are ordinary words, so «five and ten» is no number and «and three» is not 3.
std::vector<std::string_view> tokenise(std::string_view lowered) {
    const std::vector<std::string_view> words = splitAtWhitespace(lowered);
    std::vector<std::string_view> tokens;
    tokens.reserve(words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (words[i] == "and" && i > 0 && scale_value(words[i - 1])) {
            continue;
        }
        if (words[i] == "a" && i + 1 < words.size() && scale_value(words[i + 1])) {
            continue;
        }
        tokens.push_back(words[i]);
    }
    return tokens;
}

// The digits of two or more words that are all digit words («oh oh seven» 007).
std::optional<std::string> digit_string(const std::vector<std::string_view>& tokens) {
    if (tokens.size() < 2) {
        return std::nullopt;
    }
    std::string digits;
    for (std::string_view token : tokens) {
        const auto digit = single_digit_char(token);
        if (!digit) {
            return std::nullopt;
        }
        digits.push_back(*digit);
    }
    return digits;
}

bool checked_add(int128& total, int128 value) {
    return !__builtin_add_overflow(total, value, &total);
}

bool checked_multiply(int128& total, int128 value) {
    return !__builtin_mul_overflow(total, value, &total);
}

// «nineteen hundred eighty four»: a teen or tens word, "hundred", and a rest read on
// its own. None when the form does not apply or its rest does not read.
std::optional<int128> hundreds_form(const std::vector<std::string_view>& words) {
    if (words.size() < 2 || words[1] != "hundred") {
        return std::nullopt;
    }
    std::optional<std::int64_t> first = ones_value(words[0]);
    if (first && (*first < 11 || *first > 19)) {
        first.reset();
    }
    if (!first) {
        first = tens_value(words[0]);
    }
    if (!first) {
        return std::nullopt;
    }
    int128 value = int128{*first} * 100;
    if (words.size() == 2) {
        return value;
    }
    const auto rest = words_to_number(join_words(words, 2, words.size()));
    if (!rest || !checked_add(value, *rest)) {
        return std::nullopt;
    }
    return value;
}

// Concatenated two-digit groups, or none when the words do not group that way.
std::optional<std::string> aviation_groups(const std::vector<std::string_view>& tokens) {
    std::string digits;
    std::size_t groups = 0;
    for (std::size_t i = 0; i < tokens.size(); ++i) {
        if (const auto tens = tens_value(tokens[i])) {
            std::int64_t value = *tens;
            if (i + 1 < tokens.size()) {
                const auto ones = ones_value(tokens[i + 1]);
                if (ones && *ones >= 1 && *ones <= 9) {
                    value += *ones;
                    ++i;
                }
            }
            digits += to_decimal(value);
        } else if (const auto ones = ones_value(tokens[i])) {
            digits += to_decimal(*ones);
        } else {
            return std::nullopt;
        }
        ++groups;
    }
    if (groups < 2) {
        return std::nullopt;
    }
    return digits;
}

// The aviation reading of lower-case words that are not all digit words.
std::optional<int128> aviation_words_to_number(const std::vector<std::string_view>& tokens) {
    for (std::string_view token : tokens) {
        if (scale_value(token)) {
            return grammatical_words_to_number(tokens);
        }
    }
    if (const auto groups = aviation_groups(tokens)) {
        return parse_digit_string(*groups);
    }
    // One group reads the same either way; a word outside the tables reads as nothing.
    return grammatical_words_to_number(tokens);
}

// The text's tokens read as a digit string when they are two or more digit words, and by
// the given reading otherwise; too many words are no number.
std::optional<int128> read_words(std::string_view text,
                                 std::optional<int128> (*reading)(const std::vector<std::string_view>&)) {
    const std::string lowered = lower(text);
    const std::vector<std::string_view> tokens = tokenise(lowered);
    if (tokens.empty() || tokens.size() > MAX_NUMBER_WORDS) {
        return std::nullopt;
    }
    if (const auto digits = digit_string(tokens)) {
        return parse_digit_string(*digits);
    }
    return reading(tokens);
}

} // namespace

std::optional<int128> grammatical_words_to_number(const std::vector<std::string_view>& words) {
    if (const auto hundreds = hundreds_form(words)) {
        return hundreds;
    }
    int128 total = 0;
    int128 group = 0;
    bool seen = false;
    for (std::string_view word : words) {
        std::optional<std::int64_t> value = ones_value(word);
        if (!value) {
            value = tens_value(word);
        }
        if (value) {
            if (!checked_add(group, *value)) {
                return std::nullopt;
            }
        } else if (const auto scale = scale_value(word)) {
            int128 multiplier = group > 1 ? group : 1;
            if (!checked_multiply(multiplier, *scale)) {
                return std::nullopt;
            }
            if (*scale == 100) {
                group = multiplier;
            } else {
                if (!checked_add(total, multiplier)) {
                    return std::nullopt;
                }
                group = 0;
            }
        } else {
            return std::nullopt;
        }
        seen = true;
    }
    if (!seen || !checked_add(total, group)) {
        return std::nullopt;
    }
    return total;
}

std::optional<int128> words_to_number(std::string_view text) {
    return read_words(text, grammatical_words_to_number);
}

std::optional<int128> words_to_number_aviation(std::string_view text) {
    return read_words(text, aviation_words_to_number);
}

std::optional<std::string> parse_with_reading(std::string_view span, Reader reader) {
    const std::string_view trimmed = platform::trimmingWhitespace(span);
    const std::string lowered = lower(trimmed);
    if (lowered == "zero") {
        return std::string(trimmed);
    }
    // A capitalised «Twelve» is more likely a name or a title than a number.
    if (lowered == "twelve" && trimmed.find(' ') == std::string_view::npos) {
        const platform::DecodedCodePoint first = platform::decodeUtf8(trimmed);
        if (platform::isUppercase(first.value) && platform::isLetter(first.value)) {
            return std::string(trimmed);
        }
    }
    std::string_view rest = lowered;
    const bool negative = take_sign_word(rest);
    // «five hundred and» would take the "and" of the words that follow in a sentence.
    const std::vector<std::string_view> words = splitAtWhitespace(rest);
    if (!words.empty() && words.back() == "and") {
        return std::nullopt;
    }
    const auto value = reader(rest);
    if (!value) {
        return std::nullopt;
    }
    return negative ? "-" + to_decimal(*value) : to_decimal(*value);
}

std::optional<std::int64_t> words_to_int64(std::string_view text) {
    return to_int64(words_to_number(text));
}

std::optional<std::string> words_to_int64_digits(std::string_view text) {
    const auto value = words_to_int64(text);
    if (!value) {
        return std::nullopt;
    }
    return to_decimal(*value);
}

} // namespace textnorm::itn::en::cardinal
