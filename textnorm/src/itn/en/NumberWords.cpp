/*
 * Holds the word tables for English numbers and the small conversions that readers build on. A
 * lookup compares one lower-case word with the keys of one table and gives no value for an unknown
 * word, so a caller can try one table after another. scale_value, parse_digit_string and
 * to_decimal work in 128 bits, and to_int64 brings a result back to 64 bits with a range check.
 * The functions keep no state between calls.
 */
#include "textnorm/src/itn/en/NumberWords.h"

#include <array>
#include <limits>
#include <utility>

#include <fmt/format.h>

#include "textnorm/src/itn/SpokenText.h"

namespace textnorm::itn::en {

namespace {

// A linear search that compares whole words, so «Twenty» or «twentyone» finds nothing. The size N
// is deduced from the argument, which lets one template serve tables of different length and value
// type.
template <typename Value, std::size_t N>
std::optional<Value> look_up(const std::array<std::pair<std::string_view, Value>, N>& table,
                             std::string_view word) {
    for (const auto& [key, value] : table) {
        if (key == word) {
            return value;
        }
    }
    return std::nullopt;
}

constexpr std::array<std::pair<std::string_view, std::int64_t>, 20> ONES{{
    {"zero", 0},     {"one", 1},      {"two", 2},        {"three", 3},     {"four", 4},
    {"five", 5},     {"six", 6},      {"seven", 7},      {"eight", 8},     {"nine", 9},
    {"ten", 10},     {"eleven", 11},  {"twelve", 12},    {"thirteen", 13}, {"fourteen", 14},
    {"fifteen", 15}, {"sixteen", 16}, {"seventeen", 17}, {"eighteen", 18}, {"nineteen", 19},
}};

constexpr std::array<std::pair<std::string_view, std::int64_t>, 8> TENS{{
    {"twenty", 20},
    {"thirty", 30},
    {"forty", 40},
    {"fifty", 50},
    {"sixty", 60},
    {"seventy", 70},
    {"eighty", 80},
    {"ninety", 90},
}};

// Evaluated at compile time for the table below. An exponent up to 38 fits a signed 128-bit value;
// a larger one would overflow and fail to compile there.
constexpr int128 pow10(int exponent) {
    int128 value = 1;
    for (int i = 0; i < exponent; ++i) {
        value *= 10;
    }
    return value;
}

// 128-bit because "sextillion" does not fit 64 bits.
constexpr std::array<std::pair<std::string_view, int128>, 10> SCALES{{
    {"hundred", 100},
    {"thousand", pow10(3)},
    {"million", pow10(6)},
    {"billion", pow10(9)},
    {"trillion", pow10(12)},
    {"quadrillion", pow10(15)},
    {"quintillion", pow10(18)},
    {"sextillion", pow10(21)},
    {"lakh", pow10(5)},
    {"crore", pow10(7)},
}};

// The values are characters, not numbers, so that readers can append them to a digit string and
// keep leading zeros.
constexpr std::array<std::pair<std::string_view, char>, 12> DIGIT_WORDS{{
    {"o", '0'},
    {"oh", '0'},
    {"zero", '0'},
    {"one", '1'},
    {"two", '2'},
    {"three", '3'},
    {"four", '4'},
    {"five", '5'},
    {"six", '6'},
    {"seven", '7'},
    {"eight", '8'},
    {"nine", '9'},
}};

constexpr std::array<std::pair<std::string_view, std::int64_t>, 20> ORDINAL_ONES{{
    {"zeroth", 0},     {"first", 1},      {"second", 2},       {"third", 3},       {"fourth", 4},
    {"fifth", 5},      {"sixth", 6},      {"seventh", 7},      {"eighth", 8},      {"ninth", 9},
    {"tenth", 10},     {"eleventh", 11},  {"twelfth", 12},     {"thirteenth", 13}, {"fourteenth", 14},
    {"fifteenth", 15}, {"sixteenth", 16}, {"seventeenth", 17}, {"eighteenth", 18}, {"nineteenth", 19},
}};

constexpr std::array<std::pair<std::string_view, std::int64_t>, 8> ORDINAL_TENS{{
    {"twentieth", 20},
    {"thirtieth", 30},
    {"fortieth", 40},
    {"fiftieth", 50},
    {"sixtieth", 60},
    {"seventieth", 70},
    {"eightieth", 80},
    {"ninetieth", 90},
}};

// Larger scales such as «trillionth» have no row and give no value.
constexpr std::array<std::pair<std::string_view, std::int64_t>, 4> ORDINAL_SCALES{{
    {"hundredth", 100},
    {"thousandth", 1000},
    {"millionth", 1000000},
    {"billionth", 1000000000},
}};

// The trailing space belongs to the key: it is removed together with the word, and «minus» on its
// own is not taken as a sign.
constexpr std::array<std::string_view, 2> SIGN_WORDS{"minus ", "negative "};

} // namespace

std::optional<std::int64_t> ones_value(std::string_view word) {
    return look_up(ONES, word);
}

std::optional<std::int64_t> tens_value(std::string_view word) {
    return look_up(TENS, word);
}

std::optional<int128> scale_value(std::string_view word) {
    return look_up(SCALES, word);
}

// Relies on the ONES table, whose entries from ten up are the words meant here; an unknown word
// gives false.
bool is_teen_word(std::string_view word) {
    const auto value = ones_value(word);
    return value && *value >= 10;
}

bool is_tens_word(std::string_view word) {
    return tens_value(word).has_value();
}

std::optional<char> single_digit_char(std::string_view word) {
    return look_up(DIGIT_WORDS, word);
}

std::optional<std::int64_t> ordinal_ones_value(std::string_view word) {
    return look_up(ORDINAL_ONES, word);
}

std::optional<std::int64_t> ordinal_tens_value(std::string_view word) {
    return look_up(ORDINAL_TENS, word);
}

std::optional<std::int64_t> ordinal_scale_value(std::string_view word) {
    return look_up(ORDINAL_SCALES, word);
}

std::optional<int128> parse_digit_string(std::string_view digits) {
    if (!itn::all_digits(digits)) {
        return std::nullopt;
    }
    int128 value = 0;
    for (char c : digits) {
        // A digit is appended by multiplying by ten and adding it: "407" goes 4, 40, 407. Both
        // operations are checked, so a value past the 128-bit maximum gives none and does not
        // wrap.
        if (__builtin_mul_overflow(value, 10, &value) || __builtin_add_overflow(value, c - '0', &value)) {
            return std::nullopt;
        }
    }
    return value;
}

// Takes off one sign at most and moves only the caller's view, not the text behind it. Without a
// sign the view stays as it was.
bool take_sign_word(std::string_view& words) {
    for (const std::string_view sign : SIGN_WORDS) {
        if (words.starts_with(sign)) {
            words.remove_prefix(sign.size());
            return true;
        }
    }
    return false;
}

std::string to_decimal(int128 value) {
    // The loop below appends nothing for zero, so zero needs its own answer.
    if (value == 0) {
        return "0";
    }
    const bool negative = value < 0;
    std::string digits;
    // Work on the negative side so that the most negative value needs no special case.
    int128 rest = negative ? value : -value;
    while (rest != 0) {
        // In C++ the remainder of a negative number is zero or negative, so subtracting it from
        // '0' gives the digit. For -42 the digits come as 2 and then 4, the minus follows, and
        // "24-" read backwards is -42.
        digits.push_back(static_cast<char>('0' - static_cast<int>(rest % 10)));
        rest /= 10;
    }
    if (negative) {
        digits.push_back('-');
    }
    return {digits.rbegin(), digits.rend()};
}

std::optional<std::int64_t> to_int64(std::optional<int128> value) {
    // Compared in 128 bits before the cast, so no bits are lost: 10^18 passes, 10^21 gives none.
    if (!value || *value > std::numeric_limits<std::int64_t>::max() ||
        *value < std::numeric_limits<std::int64_t>::min()) {
        return std::nullopt;
    }
    return static_cast<std::int64_t>(*value);
}

// Both ends belong to the range, and a missing value stays missing, so a reader's optional result
// can be passed in directly.
std::optional<std::int64_t> in_range(std::optional<std::int64_t> value, std::int64_t low, std::int64_t high) {
    if (!value || *value < low || *value > high) {
        return std::nullopt;
    }
    return value;
}

// Pads but does not cut: 5 gives 05, 42 stays 42 and 125 stays 125.
std::string two_digits(std::int64_t value) {
    return fmt::format("{:02}", value);
}

} // namespace textnorm::itn::en
