#include "Platform/Foundation/Ascii.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "Platform/Foundation/ByteLanes.h"
#include "Platform/Foundation/LittleEndian.h"

namespace platform {

bool isASCII(std::string_view text) {
    // Eight bytes at a time: whole transcripts are asked about, some of them more than once.
    std::size_t at = 0;
    for (; text.size() - at >= sizeof(std::uint64_t); at += sizeof(std::uint64_t)) {
        if ((littleEndianUInt64(text, at) & byteHighBits) != 0) {
            return false;
        }
    }
    return std::ranges::all_of(text.substr(at), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string lowercasedASCII(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = lowercasedASCII(c);
    }
    return result;
}

std::string uppercasedASCII(std::string_view text) {
    std::string result(text);
    for (char& c : result) {
        c = uppercasedASCII(c);
    }
    return result;
}

bool equalsIgnoringASCIICase(std::string_view a, std::string_view b) {
    return std::ranges::equal(a, b, [](char x, char y) { return lowercasedASCII(x) == lowercasedASCII(y); });
}

std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // from_chars takes a "-" but no "+".
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

} // namespace platform
