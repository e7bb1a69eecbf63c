/*
 * Reads the last word as a denominator and the words before it as the numerator, and writes them
 * with a slash between. Both must read, and whether the denominator is plural decides which
 * numerators are accepted.
 */
#include "textnorm/src/itn/en/Fraction.h"

#include <cstdint>
#include <vector>

#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::fraction {

namespace {

struct Denominator {
    std::int64_t value;
    bool plural;
};

// Ordinal words from "third" up name denominators; "hundredth" and larger only in the
// plural («five hundredths»), since «one hundredth» is an ordinal.
std::optional<std::int64_t> ordinal_denominator(std::string_view word, bool plural) {
    // 1 and 2 are left out, so «one second» is not 1/2; that value comes from «half».
    if (const auto ones = ordinal_ones_value(word); ones && *ones >= 3) {
        return ones;
    }
    if (const auto tens = ordinal_tens_value(word)) {
        return tens;
    }
    if (plural) {
        return ordinal_scale_value(word);
    }
    return std::nullopt;
}

std::optional<Denominator> denominator(std::string_view word) {
    if (word == "half") {
        return Denominator{2, false};
    }
    if (word == "quarter") {
        return Denominator{4, false};
    }
    if (word == "halves") {
        return Denominator{2, true};
    }
    if (word == "quarters") {
        return Denominator{4, true};
    }
    // Here the plural is a final s, taken off for the lookup: «thirds» becomes «third», value 3.
    // «halves» would not give «half» that way, hence its own case above.
    const bool plural = word.ends_with('s');
    if (plural) {
        word.remove_suffix(1);
    }
    const auto value = ordinal_denominator(word, plural);
    if (!value) {
        return std::nullopt;
    }
    return Denominator{*value, plural};
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string lowered = lower(span);
    const std::vector<std::string_view> words = splitAtWhitespace(lowered);
    if (words.size() < 2) {
        return std::nullopt;
    }
    const auto below = denominator(words.back());
    if (!below) {
        return std::nullopt;
    }
    const auto above = cardinal::words_to_number(join_words(words, 0, words.size() - 1));
    // A singular denominator goes with one alone: «twenty third» has 20 above a singular 3 and is
    // refused, which leaves it an ordinal. Zero and negative numerators are refused too.
    if (!above || *above < 1 || (!below->plural && *above != 1)) {
        return std::nullopt;
    }
    return to_decimal(*above) + "/" + to_decimal(below->value);
}

} // namespace textnorm::itn::en::fraction
