/*
 * Matches a span against a small fixed table and returns it rewritten, or none when no entry
 * applies. Entries are tried in table order in one pass: a whole-span entry answers at once with
 * its written form, while an inside-span entry edits a working copy that later entries go on
 * editing. Matching ignores letter case, and text outside the replaced phrases stays as typed.
 */
#include "textnorm/src/itn/en/Whitelist.h"

#include <array>

#include "Platform/Text/Trimming.h"
#include "textnorm/src/itn/SpokenText.h"

namespace textnorm::itn::en::whitelist {

namespace {

enum class Matching { wholeSpan, insideSpan };

struct Replacement {
    // Must be lower case, since it is compared with the lowered span.
    std::string_view spoken;
    std::string_view written;
    Matching matching;
};

constexpr std::array<Replacement, 12> REPLACEMENTS{{
    {"l g a eleven fifty", "LGA 1150", Matching::insideSpan},
    {"p c i e x eight", "PCIe x8", Matching::wholeSpan},
    {"s and p five hundred", "S&P 500", Matching::insideSpan},
    {"seven eleven", "7-eleven", Matching::insideSpan},
    {"cat five e", "CAT5e", Matching::wholeSpan},
    {"c u d n n", "cuDNN", Matching::wholeSpan},
    {"r t x", "RTX", Matching::wholeSpan},
    {"for example", "e.g.", Matching::insideSpan},
    {"doctor", "dr.", Matching::insideSpan},
    {"misses", "mrs.", Matching::insideSpan},
    {"mister", "mr.", Matching::insideSpan},
    {"saint", "st.", Matching::insideSpan},
}};

// The first occurrence of the lower-case ASCII phrase in the text, ignoring ASCII case.
std::size_t find_ignoring_case(std::string_view text, std::string_view phrase) {
    if (phrase.size() > text.size()) {
        return std::string_view::npos;
    }
    for (std::size_t at = 0; at + phrase.size() <= text.size(); ++at) {
        if (equals_ignoring_ascii_case(text.substr(at, phrase.size()), phrase)) {
            return at;
        }
    }
    return std::string_view::npos;
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string lowered = lower(span);
    const std::string_view trimmed = platform::trimmingWhitespace(lowered);
    std::string current(span);
    bool changed = false;
    for (const Replacement& entry : REPLACEMENTS) {
        if (entry.matching == Matching::wholeSpan) {
            // Comparing the trimmed text lets « R T X » match, and the answer drops the outer
            // blanks.
            if (trimmed == entry.spoken) {
                return std::string(entry.written);
            }
            continue;
        }
        if (lowered.find(entry.spoken) == std::string::npos) {
            continue;
        }
        // Earlier replacements may have moved the phrase, so it is looked up again in
        // the text as rewritten so far.
        const std::size_t at = find_ignoring_case(current, entry.spoken);
        if (at == std::string::npos) {
            continue;
        }
        std::string written(entry.written);
        // A capital at the start of the phrase carries over: «Doctor Smith» gives «Dr. Smith».
        // Written forms that start with a capital or a digit, such as S&P 500, stay as listed.
        if (is_upper(current[at]) && is_lower(written[0])) {
            written[0] = ascii_upper(written[0]);
        }
        // One occurrence is replaced per entry: «doctor and doctor» gives «dr. and doctor».
        current.replace(at, entry.spoken.size(), written);
        changed = true;
    }
    if (!changed) {
        return std::nullopt;
    }
    return current;
}

} // namespace textnorm::itn::en::whitelist
