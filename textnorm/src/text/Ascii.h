#pragma once

// The ASCII character tests and case folding of the rule-based readers and converters,
// which match digits, letters and keywords by ASCII rules only; bytes from 0x80 up are
// never letters or digits. Full Unicode case mapping is platform::lowercased.

#include <string>
#include <string_view>

#include "Platform/Foundation/Ascii.h"

namespace textnorm::text {

constexpr bool is_digit(char c) {
    return platform::isASCIIDigit(c);
}
constexpr bool is_upper(char c) {
    return platform::isASCIIUppercase(c);
}
constexpr bool is_lower(char c) {
    return platform::isASCIILowercase(c);
}
constexpr bool is_letter(char c) {
    return platform::isASCIILetter(c);
}
constexpr bool is_alnum(char c) {
    return platform::isASCIIAlphanumeric(c);
}

// Non-empty and made only of ASCII digits (or letters).
bool all_digits(std::string_view text);
bool all_letters(std::string_view text);

constexpr char ascii_lower(char c) {
    return platform::lowercasedASCII(c);
}
constexpr char ascii_upper(char c) {
    return platform::uppercasedASCII(c);
}
inline std::string ascii_lower(std::string_view text) {
    return platform::lowercasedASCII(text);
}
inline std::string ascii_upper(std::string_view text) {
    return platform::uppercasedASCII(text);
}
inline bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
    return platform::equalsIgnoringASCIICase(a, b);
}

} // namespace textnorm::text
