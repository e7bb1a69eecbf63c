#include "textnorm/src/tn/en/NumberWords.h"

#include <array>
#include <utility>

namespace textnorm::tn::en {

namespace {

constexpr std::array<std::string_view, 20> unitsWords{
    "zero",     "one",     "two",     "three",     "four",     "five",    "six",
    "seven",    "eight",   "nine",    "ten",       "eleven",   "twelve",  "thirteen",
    "fourteen", "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};

constexpr std::array<std::string_view, 8> tensWords{"twenty", "thirty",  "forty",  "fifty",
                                                    "sixty",  "seventy", "eighty", "ninety"};

constexpr std::uint64_t quintillion = 1'000'000'000'000'000'000ULL;

constexpr std::array<std::pair<std::uint64_t, std::string_view>, 6> scales{{
    {quintillion, "quintillion"},
    {1'000'000'000'000'000ULL, "quadrillion"},
    {1'000'000'000'000ULL, "trillion"},
    {1'000'000'000ULL, "billion"},
    {1'000'000ULL, "million"},
    {1'000ULL, "thousand"},
}};

void append_word(std::string& out, std::string_view word) {
    if (word.empty()) {
        return;
    }
    if (!out.empty()) {
        out.push_back(' ');
    }
    out.append(word);
}

// The words below one hundred (1 to 99; 0 appends nothing).
void append_below_hundred(std::string& out, unsigned r) {
    if (r >= 1 && r <= 19) {
        append_word(out, unitsWords[r]);
    } else if (r >= 20) {
        append_word(out, tensWords[r / 10 - 2]);
        if (r % 10 != 0) {
            append_word(out, unitsWords[r % 10]);
        }
    }
}

std::string plain_words(u128 n);

// A scale group. Only the quintillion group can pass 999; from 2000 on the units table
// has no hundreds word for it, so such a group is read as a number of its own.
std::string group_words(u128 group) {
    if (group < 2000) {
        return chunk_to_words(static_cast<std::uint32_t>(group));
    }
    return plain_words(group);
}

// Appends the scale groups of n and returns what is left below one thousand.
unsigned append_scale_groups(std::string& out, u128 n) {
    for (const auto& [value, word] : scales) {
        if (n >= value) {
            append_word(out, group_words(n / value));
            append_word(out, word);
            n %= value;
        }
    }
    return static_cast<unsigned>(n);
}

std::string plain_words(u128 n) {
    if (n == 0) {
        return "zero";
    }
    std::string out;
    const unsigned rest = append_scale_groups(out, n);
    append_word(out, chunk_to_words(rest));
    return out;
}

} // namespace

std::string_view units_word(unsigned n) {
    return unitsWords[n];
}

std::string spell_digits(std::string_view text) {
    std::string out;
    for (char c : text) {
        if (is_digit(c)) {
            append_word(out, unitsWords[static_cast<unsigned>(c - '0')]);
        }
    }
    return out;
}

std::string chunk_to_words(std::uint32_t n) {
    if (n >= 2000) {
        return plain_words(n);
    }
    std::string out;
    if (n >= 100) {
        append_word(out, unitsWords[n / 100]);
        append_word(out, "hundred");
    }
    append_below_hundred(out, n % 100);
    return out;
}

std::string number_to_words(std::int64_t n) {
    // The magnitude of the most negative value does not fit a signed 64-bit value.
    const std::uint64_t magnitude = n < 0 ? 0 - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    std::string words = plain_words(magnitude);
    return n < 0 ? "minus " + words : words;
}

std::string number_to_words_and(u128 n) {
    if (n == 0) {
        return "zero";
    }
    std::string out;
    const unsigned rest = append_scale_groups(out, n);
    if (rest >= 100) {
        append_word(out, unitsWords[rest / 100]);
        if (rest % 100 != 0) {
            out.append(" hundred and");
            append_below_hundred(out, rest % 100);
        } else {
            out.append(" hundred");
        }
    } else {
        append_below_hundred(out, rest);
    }
    return out;
}

} // namespace textnorm::tn::en
