#include "textnorm/src/tn/WrittenToSpoken.h"

#include <array>
#include <cstdint>

#include "textnorm/src/text/Pretokenizer.h"
#include "textnorm/src/text/Replace.h"
#include "textnorm/src/tn/SpanText.h"
#include "textnorm/src/tn/en/Address.h"
#include "textnorm/src/tn/en/Cardinal.h"
#include "textnorm/src/tn/en/Date.h"
#include "textnorm/src/tn/en/Decimal.h"
#include "textnorm/src/tn/en/Electronic.h"
#include "textnorm/src/tn/en/Fraction.h"
#include "textnorm/src/tn/en/Math.h"
#include "textnorm/src/tn/en/Measure.h"
#include "textnorm/src/tn/en/Money.h"
#include "textnorm/src/tn/en/Ordinal.h"
#include "textnorm/src/tn/en/Range.h"
#include "textnorm/src/tn/en/Roman.h"
#include "textnorm/src/tn/en/Serial.h"
#include "textnorm/src/tn/en/Telephone.h"
#include "textnorm/src/tn/en/Time.h"
#include "textnorm/src/tn/en/Whitelist.h"
#include "textnorm/src/tn/en/Word.h"

namespace textnorm::tn {

namespace {

using Parser = std::optional<std::string> (*)(std::string_view);

struct ClassParser {
    Parser parse;
    std::uint8_t priority;
};

// The order decides between classes, not the priority: roman comes before money and
// fraction before electronic although their priorities are lower.
constexpr std::array<ClassParser, 17> sentenceCascade{{
    {en::whitelist::parse, 100},
    {en::math::parse, 96},
    {en::roman::parse, 94},
    {en::money::parse, 95},
    {en::measure::parse, 90},
    {en::address::parse, 89},
    {en::date::parse, 88},
    {en::time::parse, 85},
    {en::fraction::parse, 81},
    {en::electronic::parse, 82},
    {en::range::parse, 79},
    {en::telephone::parse, 78},
    {en::ordinal::parse, 75},
    {en::decimal::parse, 73},
    {en::cardinal::parse, 70},
    {en::serial::parse, 65},
    {en::word::parse, 60},
}};

// Addresses, serial codes and symbol words are read only inside sentences.
constexpr std::array<Parser, 14> spanCascade{
    en::whitelist::parse, en::math::parse,    en::roman::parse,    en::money::parse,      en::measure::parse,
    en::date::parse,      en::time::parse,    en::fraction::parse, en::electronic::parse, en::range::parse,
    en::telephone::parse, en::ordinal::parse, en::decimal::parse,  en::cardinal::parse,
};

} // namespace

std::string tn_normalize(std::string_view text) {
    const std::string_view trimmed = trim(text);
    for (Parser parse : spanCascade) {
        if (auto spoken = parse(trimmed)) {
            return std::move(*spoken);
        }
    }
    return std::string(trimmed);
}

std::optional<SpanReading> tn_parse_span(std::string_view span) {
    // A comma closing a span is the sentence's own punctuation. Left in, the cardinal,
    // money and word-date readers would swallow it ("5," five) or misread the amount
    // ("$25.50," twenty five point five zero dollars); the shorter span reads it right.
    if (span.empty() || span.ends_with(',')) {
        return std::nullopt;
    }
    for (const ClassParser& parser : sentenceCascade) {
        if (auto spoken = parser.parse(span)) {
            return SpanReading{std::move(*spoken), parser.priority};
        }
    }
    return std::nullopt;
}

std::string tn_normalize_sentence_with_max_span(std::string_view text, std::size_t maxSpan) {
    // Two backquotes open a quotation like a double quote.
    const std::string quoted = replaceAll(trim(text), "``", "\"");
    return rewrite_spans(
        quoted, maxSpan, [](std::string_view span, std::size_t /*words*/, std::string_view /*before*/) {
            auto reading = tn_parse_span(span);
            return reading ? std::optional<std::string>(std::move(reading->text)) : std::nullopt;
        });
}

} // namespace textnorm::tn
