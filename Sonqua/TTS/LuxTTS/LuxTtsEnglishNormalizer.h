#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {
class RegularExpression;
}

namespace sonqua {

// Rewrites raw English text into what the LuxTTS converter reads: wide, East-Asian and typographic
// punctuation becomes ASCII or one "…", twenty common abbreviations become words, and every run of ASCII
// digits becomes English words, money, fractions, decimals, percentages, ordinals and years first.
// Stateless: every operation is pure, safe from any thread, and never fails.
struct LuxTtsEnglishNormalizer {
    LuxTtsEnglishNormalizer() = delete;

    // The punctuation map, then the abbreviations, then the number passes.
    static std::string normalize(std::string_view text);
    static std::string mapPunctuations(std::string_view text);
    static std::string expandAbbreviations(std::string_view text);
    static std::string normalizeNumbers(std::string_view text);

    // "forty-two", "one hundred five", "one million, two hundred thirty-four thousand, ..."; no "and".
    static std::string cardinalWords(std::int64_t value);
    // The ordinal of the leading ASCII digits, whatever follows them ("2th" gives "second"); the text
    // unchanged when it starts with none or they do not fit 64 bits.
    static std::string ordinalWords(std::string_view digitsAndSuffix);
    // The cardinal's last word made ordinal: "twenty-one" gives "twenty-first".
    static std::string ordinalize(std::string_view cardinal);

    // The replacement texts of the number passes, with their spaces.
    static std::string expandNumber(std::int64_t value);
    static std::string expandDollars(std::string_view amount);
    static std::string expandFraction(std::int64_t numerator, std::int64_t denominator);

    // `in` with every match of `expression` replaced by `transform` of its strings: the whole match, then
    // one per capture group (empty for a group that took no part). Replacements go in from the last
    // match back, each over the unchanged input.
    static std::string replace(const platform::RegularExpression& expression, std::string_view in,
                               const std::function<std::string(const std::vector<std::string>&)>& transform);
};

} // namespace sonqua
