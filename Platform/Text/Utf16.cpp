/*
 * Measures and cuts UTF-8 text in UTF-16 units without converting it, by decoding code point by
 * code point and adding up the units each would take. Offsets and slices must match a unit count
 * exactly or fail, while the prefix and suffix cuts take a limit and settle for the nearest whole
 * grapheme cluster within it.
 */
#include "Platform/Text/Utf16.h"

#include <cstdint>

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Graphemes.h"

namespace platform {
namespace {

std::size_t utf16Units(char32_t codePoint) {
    // U+FFFF takes one unit, U+10000 a surrogate pair.
    return codePoint > 0xFFFF ? 2 : 1;
}

} // namespace

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t index = 0;
    while (index < utf8.size()) {
        // An ASCII byte is a whole code point and one unit, so it needs no decoding.
        if (static_cast<unsigned char>(utf8[index]) < 0x80) {
            ++units;
            ++index;
            continue;
        }
        const DecodedCodePoint decoded = decodeUtf8(utf8.substr(index));
        units += utf16Units(decoded.value);
        index += decoded.length;
    }
    return units;
}

std::optional<std::size_t> utf8Offset(std::string_view utf8, std::size_t units) {
    std::size_t offset = 0;
    std::size_t counted = 0;
    while (counted < units) {
        if (offset >= utf8.size()) {
            return std::nullopt;
        }
        const DecodedCodePoint decoded = decodeUtf8(utf8.substr(offset));
        counted += utf16Units(decoded.value);
        offset += decoded.length;
    }
    // The count can step over the target: in "a" followed by U+1F600 it goes from 1 to 3, so 2
    // units give nullopt and 3 give byte offset 5. Zero units give offset 0, even in empty text.
    if (counted != units) {
        return std::nullopt;
    }
    return offset;
}

std::optional<std::string> utf16Slice(std::string_view utf8, std::size_t location, std::size_t length) {
    // Rejects a range whose end would overflow; written as a subtraction so that the test itself
    // cannot.
    if (length > SIZE_MAX - location) {
        return std::nullopt;
    }
    const std::optional<std::size_t> begin = utf8Offset(utf8, location);
    if (!begin) {
        return std::nullopt;
    }
    // Counted from `begin`, so `end` is a byte length relative to it, as the substr below expects.
    const std::optional<std::size_t> end = utf8Offset(utf8.substr(*begin), length);
    if (!end) {
        return std::nullopt;
    }
    return std::string(utf8.substr(*begin, *end));
}

std::string_view utf16Prefix(std::string_view utf8, std::size_t limit) {
    // A UTF-16 text is never longer than its UTF-8 form, so short text needs no walk.
    if (utf8.size() <= limit || utf16Length(utf8) <= limit) {
        return utf8;
    }
    std::size_t units = 0;
    std::size_t cut = 0;
    visitGraphemes(utf8, [&](std::size_t begin, std::size_t end) {
        units += utf16Length(utf8.substr(begin, end - begin));
        // With limit 2, "a" + "e" + U+0301 counts 1 and then 3, so the cut stays after "a". A
        // first cluster longer than the limit leaves an empty prefix.
        if (units > limit) {
            return false;
        }
        cut = end;
        return true;
    });
    return utf8.substr(0, cut);
}

std::string_view utf16Suffix(std::string_view utf8, std::size_t limit) {
    if (utf8.size() <= limit) {
        return utf8;
    }
    const std::size_t total = utf16Length(utf8);
    if (total <= limit) {
        return utf8;
    }
    // The fewest units that must go from the front; above zero, since the total exceeds the limit
    // here.
    const std::size_t excess = total - limit;
    std::size_t dropped = 0;
    std::size_t cut = utf8.size();
    visitGraphemes(utf8, [&](std::size_t begin, std::size_t end) {
        dropped += utf16Length(utf8.substr(begin, end - begin));
        // Stops at the first cluster end that drops enough, which leaves the longest suffix. For
        // "e" + U+0301 + "b" with limit 2, the excess is 1, the first cluster drops 2, and "b"
        // remains.
        if (dropped >= excess) {
            cut = end;
            return false;
        }
        return true;
    });
    return utf8.substr(cut);
}

} // namespace platform
