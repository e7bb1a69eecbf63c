/*
 * Decodes padded Base64 text in two passes: sextet first turns the characters into values and
 * drops those outside the alphabet, then each group of four values becomes up to three bytes.
 * Padding is checked in between, so the byte loop can rely on whole groups.
 */
#include "Sonqua/Shared/Encoding/Base64Decoder.h"

namespace sonqua {

namespace {

// Both markers lie outside the data values 0 to 63.
constexpr int padding = 64;
constexpr int skipped = -1;

int sextet(char c) {
    if (c >= 'A' && c <= 'Z') {
        return c - 'A';
    }
    if (c >= 'a' && c <= 'z') {
        return c - 'a' + 26;
    }
    if (c >= '0' && c <= '9') {
        return c - '0' + 52;
    }
    if (c == '+') {
        return 62;
    }
    if (c == '/') {
        return 63;
    }
    if (c == '=') {
        return padding;
    }
    return skipped;
}

} // namespace

std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    std::vector<int> values;
    values.reserve(text.size());
    for (const char c : text) {
        const int value = sextet(c);
        if (value != skipped) {
            values.push_back(value);
        }
    }
    // Counts padding but not skipped characters, so "TQ" without its "==" is rejected. Empty text
    // passes and gives an empty result.
    if (values.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t pads = 0;
    while (pads < values.size() && values[values.size() - 1 - pads] == padding) {
        ++pads;
    }
    if (pads > 2) {
        return std::nullopt;
    }
    const std::size_t dataCount = values.size() - pads;
    for (std::size_t i = 0; i < dataCount; ++i) {
        // Padding may stand only at the very end: "TQ==TWFu" is rejected.
        if (values[i] == padding) {
            return std::nullopt;
        }
    }
    std::vector<std::uint8_t> bytes;
    bytes.reserve(values.size() / 4 * 3);
    for (std::size_t group = 0; group < values.size(); group += 4) {
        const auto at = [&](std::size_t i) {
            return values[group + i] == padding ? 0u : static_cast<std::uint32_t>(values[group + i]);
        };
        // "TWFu" has the values 19, 22, 5 and 46, which join to 0x4D616E, the bytes of "Man".
        const std::uint32_t bits = (at(0) << 18) | (at(1) << 12) | (at(2) << 6) | at(3);
        // Only the last group can be short: "TQ==" has two pads and yields the single byte "M".
        const std::size_t padsHere = group + 4 == values.size() ? pads : 0;
        bytes.push_back(static_cast<std::uint8_t>(bits >> 16));
        if (padsHere < 2) {
            bytes.push_back(static_cast<std::uint8_t>((bits >> 8) & 0xFF));
        }
        if (padsHere < 1) {
            bytes.push_back(static_cast<std::uint8_t>(bits & 0xFF));
        }
    }
    return bytes;
}

} // namespace sonqua
