/*
 * Cuts a sentence into pretokens and rewrites it greedily from left to right. Splitting gives each
 * word an Emitter, which knows whether a space stood before the word; rewrite_spans then offers
 * runs of pretokens to the rewriter, longest first, and writes the winner or a single pretoken
 * through push_detokenized. The spacing between the written pieces thus comes from the stored
 * prefixes, plus the one space push_detokenized may add after a closing mark.
 */
#include "textnorm/src/text/Pretokenizer.h"

#include "Platform/Text/Trimming.h"
#include "textnorm/src/text/Ascii.h"
#include "textnorm/src/text/Whitespace.h"

namespace textnorm {

namespace {

constexpr std::string_view SPACE = " ";
constexpr std::string_view NO_SPACE = "";

// Split off at either end of a word but, unless also an inner mark, left alone inside it: «3.5»
// stays whole while «five.» gives two pretokens.
constexpr std::string_view EDGE_PUNCTUATION = "!(),.:;?[]{}\"`";
// The apostrophe is split wherever it stands: «don't» gives «don», «'» and «t».
constexpr std::string_view INNER_ASCII_MARKS = "!'()?[]{}";
constexpr std::string_view SECTION_SIGN = "\u00A7";
constexpr std::string_view EN_DASH = "\u2013";

bool is_edge(char c) {
    return EDGE_PUNCTUATION.find(c) != std::string_view::npos;
}

// The byte length of an inner split mark at the position, or 0.
std::size_t inner_mark_at(std::string_view word, std::size_t at) {
    if (INNER_ASCII_MARKS.find(word[at]) != std::string_view::npos) {
        return 1;
    }
    for (std::string_view mark : {SECTION_SIGN, EN_DASH}) {
        if (word.substr(at).starts_with(mark)) {
            return mark.size();
        }
    }
    return 0;
}

// Made once per word: the first non-empty piece takes the word's prefix and the later ones get
// none, which marks them as glued. Prefixes are stored as views, so they must point at constants
// that outlive the pretokens.
class Emitter {
public:
    Emitter(std::vector<Pretoken>& pretokens, std::string_view prefix)
        : pretokens_(pretokens), prefix_(prefix) {}

    void emit(std::string_view text) {
        if (text.empty()) {
            return;
        }
        pretokens_.push_back(Pretoken{std::string(text), prefix_});
        prefix_ = NO_SPACE;
    }

private:
    std::vector<Pretoken>& pretokens_;
    std::string_view prefix_;
};

// «(five–six),» gives «(», «five», «–», «six», «)» and «,»: the leading edge marks one by one, the
// core cut at its inner marks, then the trailing edge marks.
void pretokenize_word(std::string_view word, Emitter& emitter) {
    std::size_t leading = 0;
    while (leading < word.size() && is_edge(word[leading])) {
        ++leading;
    }
    if (leading == word.size()) {
        for (std::size_t i = 0; i < word.size(); ++i) {
            emitter.emit(word.substr(i, 1));
        }
        return;
    }
    std::size_t coreEnd = word.size();
    while (coreEnd > leading && is_edge(word[coreEnd - 1])) {
        --coreEnd;
    }
    for (std::size_t i = 0; i < leading; ++i) {
        emitter.emit(word.substr(i, 1));
    }
    std::size_t stretch = leading;
    for (std::size_t at = leading; at < coreEnd;) {
        const std::size_t mark = inner_mark_at(word.substr(0, coreEnd), at);
        if (mark == 0) {
            ++at;
            continue;
        }
        emitter.emit(word.substr(stretch, at - stretch));
        emitter.emit(word.substr(at, mark));
        at += mark;
        stretch = at;
    }
    emitter.emit(word.substr(stretch, coreEnd - stretch));
    for (std::size_t i = coreEnd; i < word.size(); ++i) {
        emitter.emit(word.substr(i, 1));
    }
}

bool ends_with_closing_mark(std::string_view output) {
    if (output.empty()) {
        return false;
    }
    const char last = output.back();
    // Opening marks and the full stop are left out, so «(five» and «.5» come back without a space.
    return last == '!' || last == ')' || last == '?' || last == ']' || last == '}' ||
           output.ends_with(EN_DASH);
}

} // namespace

std::vector<Pretoken> pretokenize(std::string_view text) {
    std::vector<Pretoken> pretokens;
    bool first = true;
    for (std::string_view word : splitAtWhitespace(text)) {
        Emitter emitter(pretokens, first ? NO_SPACE : SPACE);
        pretokenize_word(word, emitter);
        first = false;
    }
    return pretokens;
}

void push_detokenized(std::string& output, std::string_view prefix, std::string_view text) {
    if (!prefix.empty()) {
        output += prefix;
    } else if (ends_with_closing_mark(output) && !text.empty() && text::is_alnum(text.front())) {
        output.push_back(' ');
    }
    output += text;
}

std::string rewrite_spans(std::string_view text, std::size_t max_span, const SpanRewriter& rewrite,
                          const LongReader& longReading) {
    const std::string_view trimmed = platform::trimmingWhitespace(text);
    if (trimmed.empty()) {
        return {};
    }
    const std::vector<Pretoken> pretokens = pretokenize(trimmed);
    const std::size_t n = pretokens.size();
    const std::size_t span = max_span < 2 ? 1 : max_span;
    std::string output;
    std::string spanText;
    // End offsets and word counts of the spans from the current position, so that every
    // shorter span is a prefix of the longest one's text.
    std::vector<std::size_t> ends;
    std::vector<std::size_t> words;
    std::size_t h = 0;
    while (h < n) {
        const std::size_t last = std::min(h + span, n);
        spanText.clear();
        ends.clear();
        words.clear();
        std::size_t wordCount = 0;
        // For «five, six» the loop stores ends 4, 5, 9 and word counts 1, 1, 2, as the comma has
        // no prefix and starts no word.
        for (std::size_t e = h; e < last; ++e) {
            // The first pretoken's prefix stays out of the span text; push_detokenized writes it
            // before the rewrite.
            if (e > h) {
                spanText += pretokens[e].prefix;
            }
            if (e == h || !pretokens[e].prefix.empty()) {
                ++wordCount;
            }
            spanText += pretokens[e].text;
            ends.push_back(spanText.size());
            words.push_back(wordCount);
        }
        // The longest span that some class rewrites wins; shorter ones cannot beat it.
        std::optional<std::string> best;
        std::size_t bestEnd = h;
        for (std::size_t e = last; e > h && !best; --e) {
            const std::string_view candidateSpan = std::string_view(spanText).substr(0, ends[e - h - 1]);
            // The last argument is the preceding pretoken as it stood in the input, even when the
            // output holds a rewrite of it.
            auto written = rewrite(candidateSpan, words[e - h - 1],
                                   h == 0 ? std::string_view() : std::string_view(pretokens[h - 1].text));
            if (!written) {
                continue;
            }
            const std::string_view trimmedOutput = platform::trimmingWhitespace(*written);
            // A rewrite that changes nothing does not end the search; shorter spans are still
            // tried.
            if (trimmedOutput.empty() || trimmedOutput == candidateSpan) {
                continue;
            }
            best = std::move(written);
            bestEnd = e;
        }
        if (longReading) {
            // bestEnd is still h when no rewrite was found, so a reading must cover at least one
            // pretoken to win, and h always advances. On a tie the rewrite stays.
            if (std::optional<LongReading> reading = longReading(pretokens, h);
                reading && reading->end > bestEnd) {
                best = std::move(reading->text);
                bestEnd = reading->end;
            }
        }
        if (best) {
            push_detokenized(output, pretokens[h].prefix, *best);
            h = bestEnd;
        } else {
            push_detokenized(output, pretokens[h].prefix, pretokens[h].text);
            ++h;
        }
    }
    return output;
}

} // namespace textnorm
