/*
 * Handles text byte by byte; the string conversions change a copy in place, so its length stays
 * the same.
 */
#include "Platform/Text/Ascii.h"

#include <algorithm>

namespace platform {

bool isASCII(std::string_view text) {
    // Where char is signed, byte 0xC3 would read as -61 and pass without the cast. Empty text
    // gives true.
    return std::ranges::all_of(text, [](char c) { return static_cast<unsigned char>(c) < 0x80; });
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

} // namespace platform
