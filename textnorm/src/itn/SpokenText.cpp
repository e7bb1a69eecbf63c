/*
 * Provides small, stateless string helpers. Those that return views copy nothing, so the texts
 * passed in must outlive the results.
 */
#include "textnorm/src/itn/SpokenText.h"

#include "Platform/Foundation/Ascii.h"
#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CaseMapping.h"

namespace textnorm::itn {

std::string lower(std::string_view text) {
    return platform::isASCII(text) ? ascii_lower(text) : platform::lowercased(text);
}

// Joins the half-open range from first to end, which must lie within words; an empty range gives
// an empty string.
std::string join_words(const std::vector<std::string_view>& words, std::size_t first, std::size_t end) {
    std::string joined;
    for (std::size_t i = first; i < end; ++i) {
        if (i > first) {
            joined.push_back(' ');
        }
        joined.append(words[i]);
    }
    return joined;
}

// The separator must not be empty, or the search would never advance. Empty pieces are kept:
// "a--b" split at "-" gives "a", "" and "b".
std::vector<std::string_view> split_at(std::string_view text, std::string_view separator) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    for (std::size_t found = text.find(separator); found != std::string_view::npos;
         found = text.find(separator, start)) {
        parts.push_back(text.substr(start, found - start));
        start = found + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

std::string_view strip_prefix_repeats(std::string_view text, std::string_view prefix) {
    // Every text starts with an empty prefix, so without the first test the loop would not end.
    while (!prefix.empty() && text.starts_with(prefix)) {
        text.remove_prefix(prefix.size());
    }
    return text;
}

std::string_view strip_suffix_repeats(std::string_view text, std::string_view suffix) {
    while (!suffix.empty() && text.ends_with(suffix)) {
        text.remove_suffix(suffix.size());
    }
    return text;
}

std::string_view typed_slice(std::string_view typed, std::string_view lowered, std::size_t position,
                             std::size_t length) {
    const std::string_view wanted = lowered.substr(position, length);
    if (typed.size() == lowered.size()) {
        const std::string_view candidate = typed.substr(position, length);
        // Equal total sizes do not prove equal offsets, as length changes can cancel out. For "Big
        // CAT" and "big cat", position 4 and length 3 give "CAT".
        if (lower(candidate) == wanted) {
            return candidate;
        }
    }
    return wanted;
}

bool is_one_code_point(std::string_view text) {
    // The first code point must span the whole text.
    return !text.empty() && platform::decodeUtf8(text).length == text.size();
}

} // namespace textnorm::itn
