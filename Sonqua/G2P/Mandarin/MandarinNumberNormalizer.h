#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace sonqua {

// Rewrites dates, times, amounts of money, percentages, fractions, decimals and integers written
// with digits as spoken Chinese numerals, so that the dictionaries, which only know Hanzi, can read
// them: 2024年3月5日 becomes 二零二四年三月五日, 50% becomes 百分之五十. Pure functions over constant
// tables and patterns compiled once.
class MandarinNumberNormalizer {
public:
    MandarinNumberNormalizer() = delete;

    // Fourteen patterns in turn, each over the output of the one before: dates, years, times,
    // currency amounts, percentages, fractions, decimals and integers. Patterns match any decimal
    // digit, full-width ones included, but integers are only read in ASCII digits: "１２" stays as
    // written. Never fails.
    static std::string normalize(std::string_view text);

    // The reading with 万, 亿 and 兆 groups; values of 10^16 or more in magnitude read digit by digit.
    // Negative values read 负 and their magnitude.
    static std::string cardinal(std::int64_t value);

    // A digit string with at most one ".": the integer part as a cardinal (digit by digit when it is
    // not a 64-bit integer), then 点 and the fraction digit by digit, trailing zeros dropped.
    static std::string decimal(std::string_view text);

    // Each character whose numeric value is a whole number 0-9, in any script, as its digit word;
    // "-" as 负 and "." as 点; every other character is dropped.
    static std::string digitString(std::string_view text);
};

} // namespace sonqua
