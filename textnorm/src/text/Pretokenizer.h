#pragma once

// The units the sentence normalizers work on, and the search that rewrites a sentence
// span by span. Words are cut at white space, and punctuation at the edges of a word
// (and a few marks inside it) becomes a unit of its own, so that «five,» can be read as
// «five» and «,».

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace textnorm {

struct Pretoken {
    // Never empty, never holds white space.
    std::string text;
    // "" or " ": what stands before the pretoken when it is written out unchanged.
    std::string_view prefix;

    bool operator==(const Pretoken&) const = default;
};

// The text must be trimmed and not empty.
std::vector<Pretoken> pretokenize(std::string_view text);

// Appends the text after its prefix; a word glued to closing punctuation («hello!world»)
// is separated by one space.
void push_detokenized(std::string& output, std::string_view prefix, std::string_view text);

// The rewrite of one span text (its pretokens joined with their inner prefixes), given its
// count of white-space-separated words and the pretoken before it ("" at the start), or
// none when no class accepts the span.
using SpanRewriter = std::function<std::optional<std::string>(std::string_view span, std::size_t words,
                                                              std::string_view before)>;

// A reading of the pretokens from a position that is not bound by the span limit: the
// pretoken index it ends at (excluded) and its written form.
struct LongReading {
    std::size_t end;
    std::string text;
};
using LongReader =
    std::function<std::optional<LongReading>(const std::vector<Pretoken>& pretokens, std::size_t start)>;

// Rewrites the trimmed sentence from left to right: at each position the longest run of
// at most `max_span` pretokens (0 and 1 both mean 1) that the rewriter changes is
// replaced by its rewrite; where none is, one pretoken is copied through. A rewrite
// counts only when, trimmed, it is neither empty nor the span text itself. A long
// reading, when given, wins at a position where it covers more pretokens than the best
// rewrite.
std::string rewrite_spans(std::string_view text, std::size_t max_span, const SpanRewriter& rewrite,
                          const LongReader& longReading = nullptr);

} // namespace textnorm
