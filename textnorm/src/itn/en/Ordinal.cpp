/*
 * Reads a spoken ordinal by its last word, which has to be an ordinal word, and takes the words
 * before it as a cardinal. A scale word multiplies that cardinal, other ordinal words are added to
 * it, and the result is written in digits with the ending from suffix_for.
 */
#include "textnorm/src/itn/en/Ordinal.h"

#include <cstdint>

#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/NumberWords.h"
#include "textnorm/src/tn/en/Ordinal.h"

namespace textnorm::itn::en::ordinal {

std::optional<std::string> parse(std::string_view span) {
    const std::string lowered = lower(span);
    const std::vector<std::string_view> tokens = splitAtWhitespace(lowered);
    if (tokens.empty()) {
        return std::nullopt;
    }
    const std::string_view last = tokens.back();
    bool scale = false;
    std::optional<std::int64_t> value = ordinal_ones_value(last);
    if (!value) {
        value = ordinal_tens_value(last);
    }
    if (!value) {
        value = ordinal_scale_value(last);
        scale = value.has_value();
    }
    if (!value) {
        return std::nullopt;
    }
    // A single word stands for its own value: «thousandth» gives 1000th.
    std::int64_t n = *value;
    if (tokens.size() > 1) {
        const auto before = cardinal::words_to_int64(join_words(tokens, 0, tokens.size() - 1));
        if (!before) {
            return std::nullopt;
        }
        // «five hundredth» is 5 * 100 = 500. A product beyond 64 bits gives no result.
        if (scale) {
            if (__builtin_mul_overflow(*before, *value, &n)) {
                return std::nullopt;
            }
        } else {
            // An ordinal below ten follows whole tens («twenty first»), a larger one
            // whole hundreds («one hundred eleventh»).
            const std::int64_t step = *value < 10 ? 10 : 100;
            // The remainder test rejects words that do not form one number: «five first» has 5 %
            // 10 = 5, and «twenty eleventh» has 20 % 100 = 20.
            if (*before % step != 0 || __builtin_add_overflow(*before, *value, &n)) {
                return std::nullopt;
            }
        }
    }
    return to_decimal(n) + std::string(tn::en::ordinal::suffix_for(n));
}

} // namespace textnorm::itn::en::ordinal
