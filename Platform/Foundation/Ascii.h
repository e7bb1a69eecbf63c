#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// ASCII-only character tests and case folding, for text whose rules are ASCII ones: HTTP
// header names, URL schemes and hosts, dates in HTTP headers, and the ASCII tokens text
// normalization reads. Only A-Z and a-z change case, and bytes from 0x80 up are neither
// letters nor digits, so UTF-8 passes through untouched. Text people read wants the full
// Unicode rules of CaseMapping.h and CharacterClass.h instead ("É" stays "É" here).

namespace platform {

constexpr bool isASCIIDigit(char c) {
    return c >= '0' && c <= '9';
}
constexpr bool isASCIIUppercase(char c) {
    return c >= 'A' && c <= 'Z';
}
constexpr bool isASCIILowercase(char c) {
    return c >= 'a' && c <= 'z';
}
constexpr bool isASCIILetter(char c) {
    return isASCIIUppercase(c) || isASCIILowercase(c);
}
constexpr bool isASCIIAlphanumeric(char c) {
    return isASCIILetter(c) || isASCIIDigit(c);
}
// Space, tab, line feed, vertical tab, form feed and carriage return: the ASCII characters Unicode counts
// as white space.
constexpr bool isASCIIWhitespace(char c) {
    return c == ' ' || (c >= '\t' && c <= '\r');
}

constexpr char lowercasedASCII(char c) {
    return isASCIIUppercase(c) ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char uppercasedASCII(char c) {
    return isASCIILowercase(c) ? static_cast<char>(c - 'a' + 'A') : c;
}

// Every byte below 0x80 (true for empty text).
bool isASCII(std::string_view text);

std::string lowercasedASCII(std::string_view text);
std::string uppercasedASCII(std::string_view text);
bool equalsIgnoringASCIICase(std::string_view a, std::string_view b);

// The whole text read as a base-10 integer: at most one "+" or "-", then one or more ASCII digits,
// nothing else; absent when it is no such number or out of range. Digits of other scripts do not read.
std::optional<std::int64_t> decimalInteger(std::string_view text);

} // namespace platform
