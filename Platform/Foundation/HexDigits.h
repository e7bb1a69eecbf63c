#pragma once

namespace platform::hex {

inline constexpr char upperDigits[] = "0123456789ABCDEF";

// The value of one hexadecimal digit of either case, or -1 for any other character.
constexpr int digitValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

} // namespace platform::hex
