#include "Platform/Text/Utf16.h"

#include <cstdint>

#include "Platform/Text/Utf8.h"

namespace platform {
namespace {

std::size_t utf16Units(char32_t codePoint) {
    return codePoint > 0xFFFF ? 2 : 1;
}

} // namespace

std::size_t utf16Length(std::string_view utf8) {
    std::size_t units = 0;
    while (!utf8.empty()) {
        const DecodedCodePoint decoded = decodeUtf8(utf8);
        units += utf16Units(decoded.value);
        utf8.remove_prefix(decoded.length);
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
    if (counted != units) {
        return std::nullopt;
    }
    return offset;
}

std::optional<std::string> utf16Slice(std::string_view utf8, std::size_t location, std::size_t length) {
    if (length > SIZE_MAX - location) {
        return std::nullopt;
    }
    const std::optional<std::size_t> begin = utf8Offset(utf8, location);
    if (!begin) {
        return std::nullopt;
    }
    const std::optional<std::size_t> end = utf8Offset(utf8.substr(*begin), length);
    if (!end) {
        return std::nullopt;
    }
    return std::string(utf8.substr(*begin, *end));
}

} // namespace platform
