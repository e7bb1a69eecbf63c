/*
 * Trims a text at both ends in one forward pass, with the two public functions differing only in
 * the test for what is trimmed. The result is a view into the caller's text and is valid only as
 * long as that text.
 */
#include "Platform/Text/Trimming.h"

#include <algorithm>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"

namespace platform {

namespace {

template <class IsTrimmed> std::string_view trimmingCodePoints(std::string_view text, IsTrimmed isTrimmed) {
    // These start values make begin >= end when every code point is trimmed or the text is empty,
    // which gives the empty view below.
    std::size_t begin = text.size();
    std::size_t end = 0;
    for (std::size_t offset = 0; offset < text.size();) {
        const DecodedCodePoint decoded = decodeUtf8(text.substr(offset));
        if (!isTrimmed(decoded.value)) {
            // min keeps the first kept offset while `end` moves on to the last: " a b " gives
            // begin 1 and end 4, so "a b" with its inner space.
            begin = std::min(begin, offset);
            end = offset + decoded.length;
        }
        offset += decoded.length;
    }
    return begin < end ? text.substr(begin, end - begin) : std::string_view();
}

} // namespace

std::string_view trimmingWhitespace(std::string_view text) {
    return trimmingCodePoints(text, [](char32_t codePoint) { return isWhitespace(codePoint); });
}

std::string_view trimmingSpacesAndTabs(std::string_view text) {
    return trimmingCodePoints(
        text, [](char32_t codePoint) { return codePoint == U'\t' || isSpaceSeparator(codePoint); });
}

} // namespace platform
