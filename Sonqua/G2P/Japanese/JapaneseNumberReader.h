#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// Spells a run of digits as a Japanese numeral in kana (hiragana, with zero as ゼロ), so that numbers
// are segmented and read like words: 300 is さんびゃく, 11000 いちまんいっせん. More than nine digits are
// read one by one. Pure functions over a constant table.
class JapaneseNumberReader {
public:
    using Digits = std::vector<std::string>;

    // Commas are dropped first; leading zeros are not read.
    static std::string hiragana(std::string_view digits);

    static std::string convert(const Digits& digits);
    static std::string two(const Digits& digits);
    static std::string three(const Digits& digits);
    // A group of four; a leading 1 reads せん on its own and いっせん inside a larger number.
    static std::string four(const Digits& digits, bool standalone);
    // Five to nine digits.
    static std::string longNumber(const Digits& digits);
};

} // namespace sonqua
