/*
 * Replaces a span that is a known abbreviation, or joins dotted capital initials into one word.
 * parse looks up the trimmed text in a fixed table first and tries merge_initials only when that
 * finds nothing. Text that fits neither gives no value.
 */
#include "textnorm/src/tn/en/Whitelist.h"

#include <unordered_map>

#include "textnorm/src/tn/SpanText.h"

namespace textnorm::tn::en::whitelist {

namespace {

// Built once, on the first call. Keys and values are views of string literals, so they stay valid
// for the whole run; an entry made from a temporary string would dangle. Matching is exact,
// including case and dots: Dr and Dr. need an entry each, and dr. is not found.
const std::unordered_map<std::string_view, std::string_view>& table() {
    static const std::unordered_map<std::string_view, std::string_view> whitelist{
        {"Dr.", "doctor"},
        {"Dr", "doctor"},
        {"Mrs.", "misses"},
        {"Mrs", "misses"},
        {"Mr.", "mister"},
        {"Mr", "mister"},
        {"Ms.", "miss"},
        {"Ms", "miss"},
        {"St.", "saint"},
        {"St", "saint"},
        {"Prof.", "professor"},
        {"Jr.", "junior"},
        {"Sr.", "senior"},
        {"Gen.", "general"},
        {"Gov.", "governor"},
        {"Sgt.", "sergeant"},
        {"Capt.", "captain"},
        {"Lt.", "lieutenant"},
        {"Rev.", "reverend"},
        {"e.g.", "for example"},
        {"i.e.", "that is"},
        {"etc.", "et cetera"},
        {"vs.", "versus"},
        {"vs", "versus"},
        {"ft.", "feet"},
        {"in.", "inches"},
        {"oz.", "ounces"},
        {"lb.", "pounds"},
        {"lbs.", "pounds"},
        {"Ave.", "avenue"},
        {"Blvd.", "boulevard"},
        {"Dept.", "department"},
        {"Inc.", "incorporated"},
        {"Corp.", "corporation"},
        {"Ltd.", "limited"},
        {"Co.", "company"},
        {"No.", "number"},
        {"approx.", "approximately"},
        {"tv", "TV"},
        {"ssn", "SSN"},
        {"401(k)", "four oh one k"},
    };
    return whitelist;
}

// U.S.A. and U. S. A. give USA.
std::optional<std::string> merge_initials(std::string_view text) {
    if (text.find('.') == std::string_view::npos) {
        return std::nullopt;
    }
    std::string letters;
    std::size_t pieces = 0;
    std::size_t start = 0;
    // The end of the text closes the last piece. In U. S. A. the dot and the space after it leave
    // an empty piece between them, which is skipped.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i < text.size() && text[i] != '.' && text[i] != ' ') {
            continue;
        }
        const std::string_view piece = text.substr(start, i - start);
        start = i + 1;
        if (piece.empty()) {
            continue;
        }
        if (piece.size() != 1 || !is_upper(piece.front())) {
            return std::nullopt;
        }
        letters.push_back(piece.front());
        ++pieces;
    }
    // One initial is not enough, so A. alone gives no value.
    if (pieces < 2) {
        return std::nullopt;
    }
    return letters;
}

} // namespace

std::optional<std::string> parse(std::string_view span) {
    const std::string_view text = trim(span);
    const auto& whitelist = table();
    if (const auto found = whitelist.find(text); found != whitelist.end()) {
        return std::string(found->second);
    }
    return merge_initials(text);
}

} // namespace textnorm::tn::en::whitelist
