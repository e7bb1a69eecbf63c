#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace sonqua {

// Numbers and number-like tokens of English text as words, before the text becomes phonemes. Any
// thread may call; the patterns are compiled once per process.
class EnglishTextNormalizer {
public:
    // The English front ends' entry: the grammar normalizer's answer when it changes the text,
    // else the rules of `normalize`.
    static std::string normalizeForFrontend(std::string_view text);
    // The choice `normalizeForFrontend` makes once the grammar has answered: that answer when there is
    // one and it is not canonically equivalent to the input, else `normalize` of the input.
    static std::string chooseForFrontend(std::string_view input,
                                         const std::optional<std::string>& grammarAnswer);
    // Seven rules, in turn, each on the previous one's output: clock times with a.m. or p.m., decades,
    // decimals, ordinals, numbers with leading zeros, years 1000-2099 and other cardinals. A number
    // touching a letter, digit, period, comma or colon before it is left alone, as is one the spelling
    // would leave numeric.
    static std::string normalize(std::string_view text);
};

} // namespace sonqua
