#include "textnorm/src/itn/en/Ordinal.h"

#include <cstdint>

#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/NumberWords.h"

namespace textnorm::itn::en::ordinal {

namespace {

std::string_view suffix(std::int64_t n) {
    const std::int64_t lastTwo = n % 100;
    if (lastTwo >= 11 && lastTwo <= 13) {
        return "th";
    }
    switch (n % 10) {
    case 1:
        return "st";
    case 2:
        return "nd";
    case 3:
        return "rd";
    default:
        return "th";
    }
}

} // namespace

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
    std::int64_t n = *value;
    if (tokens.size() > 1) {
        const auto before = cardinal::words_to_int64(join_words(tokens, 0, tokens.size() - 1));
        if (!before) {
            return std::nullopt;
        }
        if (scale) {
            if (__builtin_mul_overflow(*before, *value, &n)) {
                return std::nullopt;
            }
        } else {
            // An ordinal below ten follows whole tens («twenty first»), a larger one
            // whole hundreds («one hundred eleventh»).
            const std::int64_t step = *value < 10 ? 10 : 100;
            if (*before % step != 0 || __builtin_add_overflow(*before, *value, &n)) {
                return std::nullopt;
            }
        }
    }
    return to_decimal(n) + std::string(suffix(n));
}

} // namespace textnorm::itn::en::ordinal
