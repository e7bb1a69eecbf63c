#include "Platform/Text/Utf16.h"

#include "Platform/Text/Graphemes.h"
#include "Platform/Text/Utf8.h"

namespace platform {

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    std::size_t index = 0;
    while (index < utf8.size()) {
        if (static_cast<unsigned char>(utf8[index]) < 0x80) {
            ++units;
            ++index;
            continue;
        }
        const DecodedCodePoint decoded = decodeUtf8(utf8.substr(index));
        units += decoded.value >= 0x10000 ? 2 : 1;
        index += decoded.length;
    }
    return units;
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
    const std::size_t excess = total - limit;
    std::size_t dropped = 0;
    std::size_t cut = utf8.size();
    visitGraphemes(utf8, [&](std::size_t begin, std::size_t end) {
        dropped += utf16Length(utf8.substr(begin, end - begin));
        if (dropped >= excess) {
            cut = end;
            return false;
        }
        return true;
    });
    return utf8.substr(cut);
}

} // namespace platform
