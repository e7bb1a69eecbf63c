/*
 * Decodes the text to code points, narrows a half-open range past the white space at both ends,
 * and re-encodes what remains as UTF-8.
 */
#include "Core/Model/Trimming.h"

#include <vector>

#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Utf8.h"

namespace tamsel {

std::string trimmingWhitespaceAndNewlines(std::string_view text) {
    std::vector<char32_t> scalars = platform::codePoints(text);
    std::size_t begin = 0;
    std::size_t end = scalars.size();
    while (begin < end && platform::isWhitespace(scalars[begin])) {
        ++begin;
    }
    // After all-white-space or empty text `begin` already equals `end`, so `end - 1` cannot wrap
    // below zero.
    while (end > begin && platform::isWhitespace(scalars[end - 1])) {
        --end;
    }
    std::string result;
    result.reserve(text.size());
    for (std::size_t index = begin; index < end; ++index) {
        platform::appendUtf8(result, scalars[index]);
    }
    return result;
}

} // namespace tamsel
