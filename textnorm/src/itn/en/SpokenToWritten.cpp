// English inverse normalization, spoken form to written form: the single-span
// cascade and the sentence search that chooses which stretch each class
// rewrites.
#include "textnorm/src/itn/en/SpokenToWritten.h"

#include <initializer_list>
#include <optional>
#include <vector>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/CustomRules.h"
#include "textnorm/src/itn/SpokenText.h"
#include "textnorm/src/itn/en/Cardinal.h"
#include "textnorm/src/itn/en/Date.h"
#include "textnorm/src/itn/en/Decimal.h"
#include "textnorm/src/itn/en/Electronic.h"
#include "textnorm/src/itn/en/Fraction.h"
#include "textnorm/src/itn/en/Measure.h"
#include "textnorm/src/itn/en/Money.h"
#include "textnorm/src/itn/en/Ordinal.h"
#include "textnorm/src/itn/en/Punctuation.h"
#include "textnorm/src/itn/en/Telephone.h"
#include "textnorm/src/itn/en/Time.h"
#include "textnorm/src/itn/en/Whitelist.h"
#include "textnorm/src/itn/en/Word.h"
#include "textnorm/src/text/Pretokenizer.h"

namespace textnorm {

namespace {

namespace en = itn::en;

using ClassParser = std::optional<std::string> (*)(std::string_view span);

std::optional<std::string> plain_cardinal(std::string_view span) {
    return en::cardinal::parse_with_reading(span, en::cardinal::words_to_number);
}

std::optional<std::string> aviation_cardinal(std::string_view span) {
    return en::cardinal::parse_with_reading(span, en::cardinal::words_to_number_aviation);
}

bool is_lone_second(std::string_view trimmedSpan) {
    return itn::equals_ignoring_ascii_case(trimmedSpan, "second");
}

std::optional<std::string> first_reading(std::initializer_list<ClassParser> parsers, std::string_view span) {
    for (ClassParser parser : parsers) {
        if (auto written = parser(span)) {
            return written;
        }
    }
    return std::nullopt;
}

// The sentence cascade, in the order of the classes' priorities: custom rules
// 110, whitelist 100, punctuation 98, money 95, measure 90, aviation cardinal
// 89, date 88, time 85, electronic 82, decimal 80, fraction 78, ordinal 75,
// cardinal 70. Since the longest accepted span wins and each span gets one
// reading, the first class that accepts a span writes it.
std::optional<std::string> sentence_reading(std::string_view span, std::size_t words, bool aviation,
                                            bool keep_second) {
    if (auto written = first_reading({custom_rules::parse, en::whitelist::parse, en::punctuation::parse,
                                      en::money::parse, en::measure::parse},
                                     span)) {
        return written;
    }
    if (aviation) {
        if (auto written = aviation_cardinal(span)) {
            return written;
        }
    }
    if (auto written = first_reading({en::date::parse, en::time::parse, en::electronic::parse,
                                      en::decimal::parse, en::fraction::parse},
                                     span)) {
        return written;
    }
    if (!(keep_second && words == 1 && is_lone_second(platform::trimmingWhitespace(span)))) {
        if (auto written = en::ordinal::parse(span)) {
            return written;
        }
    }
    // Long runs of number words are rarely one number in dictation.
    if (!aviation && words <= 4) {
        return plain_cardinal(span);
    }
    return std::nullopt;
}

// A scale word straight after a written numeral multiplies it («11 hundred pounds», «£11
// hundred»): read alone it would write a second number beside the first («11 100»), so
// such a span is left as it stands.
bool scales_a_numeral(std::string_view span, std::string_view before) {
    if (before.empty() || !itn::is_digit(before.back())) {
        return false;
    }
    const std::vector<std::string_view> words = splitAtWhitespace(span);
    return !words.empty() && en::scale_value(itn::lower(words.front())).has_value();
}

} // namespace

std::string normalize_inner(std::string_view text, bool keep_second) {
    const std::string_view span = platform::trimmingWhitespace(text);
    if (auto written = first_reading({custom_rules::parse, en::whitelist::parse, en::punctuation::parse,
                                      en::word::parse, en::time::parse, en::date::parse, en::money::parse,
                                      en::measure::parse, en::decimal::parse, en::telephone::parse,
                                      en::electronic::parse, en::fraction::parse},
                                     span)) {
        return *written;
    }
    if (!(keep_second && is_lone_second(span))) {
        if (auto written = en::ordinal::parse(span)) {
            return *written;
        }
    }
    if (auto written = plain_cardinal(span)) {
        return *written;
    }
    return std::string(span);
}

std::string normalize_sentence_inner(std::string_view text, std::size_t max_span_tokens, bool aviation,
                                     bool keep_second) {
    return rewrite_spans(
        text, max_span_tokens,
        [&](std::string_view span, std::size_t words, std::string_view before) -> std::optional<std::string> {
            if (scales_a_numeral(span, before)) {
                return std::nullopt;
            }
            return sentence_reading(span, words, aviation, keep_second);
        });
}

} // namespace textnorm
