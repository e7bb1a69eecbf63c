#pragma once

// English written-to-spoken normalization for one span and for whole sentences: a fixed
// cascade of converters, the first to accept a span giving its reading. All of them take
// valid UTF-8 and never fail.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace textnorm::tn {

// A converter's reading of one span and the converter's class priority.
struct SpanReading {
    std::string text;
    std::uint8_t priority = 0;
};

// The trimmed text read as one span, or the trimmed text when no converter accepts it.
std::string tn_normalize(std::string_view text);

// The reading of one candidate span of a sentence, with its class priority.
std::optional<SpanReading> tn_parse_span(std::string_view span);

// Each stretch of up to maxSpan pretokens (below 2 acts as 1) that some converter reads
// is replaced by its reading, longest first; the rest passes through.
std::string tn_normalize_sentence_with_max_span(std::string_view text, std::size_t maxSpan);

} // namespace textnorm::tn
