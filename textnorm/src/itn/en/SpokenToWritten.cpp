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
#include "textnorm/src/itn/en/WholeNumber.h"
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

bool is_sign_word(std::string_view word) {
    return itn::equals_ignoring_ascii_case(word, "minus") ||
           itn::equals_ignoring_ascii_case(word, "negative");
}

// No spoken number comes near this many words; the bound keeps the look-ahead small.
constexpr std::size_t MAX_WHOLE_NUMBER_WORDS = 256;

// A number read whole from the position, after an optional sign word, however many
// pretokens it takes: cut at the span limit or at the cardinal class's four words, it
// would be written as two numbers («29001 194»). One plain word is left to the cardinal
// class, which keeps some as words («zero», «Twelve»).
std::optional<LongReading> whole_number_from(const std::vector<Pretoken>& pretokens, std::size_t start) {
    const bool negative = is_sign_word(pretokens[start].text);
    const std::size_t first = negative ? start + 1 : start;
    std::vector<std::string_view> words;
    for (std::size_t i = first; i < pretokens.size() && words.size() < MAX_WHOLE_NUMBER_WORDS; ++i) {
        // A pretoken without a space before it is glued to a mark («five)six»).
        if ((i > first && pretokens[i].prefix.empty()) ||
            !en::cardinal::can_be_in_whole_number(pretokens[i].text)) {
            break;
        }
        words.push_back(pretokens[i].text);
    }
    const std::optional<en::cardinal::WholeNumber> number = en::cardinal::read_whole_number(words);
    if (!number || (number->words == 1 && words.front().find('-') == std::string_view::npos)) {
        return std::nullopt;
    }
    const std::string digits = en::to_decimal(number->value);
    return LongReading{first + number->words, negative ? "-" + digits : digits};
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
    // Any run of number words reads additively («five ten» 15), so longer runs are left to
    // the whole-number reading, which knows where a number ends.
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
        },
        whole_number_from);
}

} // namespace textnorm
