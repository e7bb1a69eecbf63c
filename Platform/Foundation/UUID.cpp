/*
 * Makes, parses, prints and hashes 16-byte identifiers. Parsing and printing both work in byte
 * order with hyphens after bytes 4, 6, 8 and 10, so printed text parses back to the same bytes.
 */
#include "Platform/Foundation/UUID.h"

#include "Platform/Foundation/HexDigits.h"
#include "Platform/Foundation/SecureRandom.h"

namespace platform {
namespace {

// Character positions of the hyphens in the 8-4-4-4-12 layout.
bool isHyphenPosition(std::size_t index) {
    return index == 8 || index == 13 || index == 18 || index == 23;
}

} // namespace

UUID UUID::random() {
    Bytes bytes;
    // Two 64-bit draws fill the 16 bytes, each split lowest byte first.
    for (std::size_t i = 0; i < bytes.size(); i += 8) {
        const std::uint64_t value = systemRandomUInt64();
        for (std::size_t j = 0; j < 8; ++j) {
            bytes[i + j] = static_cast<std::uint8_t>(value >> (8 * j));
        }
    }
    // The version replaces the high four bits: 0xAB becomes 0x4B. With the two variant bits below,
    // 122 random bits remain.
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40); // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80); // RFC 4122 variant
    return UUID(bytes);
}

std::optional<UUID> UUID::fromString(std::string_view text) {
    // This check also bounds the loop: digit pairs start at even distances between hyphens, the
    // last at 34, so text[i + 1] stays inside the text.
    if (text.size() != 36) {
        return std::nullopt;
    }
    Bytes bytes{};
    std::size_t byteIndex = 0;
    for (std::size_t i = 0; i < text.size();) {
        if (isHyphenPosition(i)) {
            if (text[i] != '-') {
                return std::nullopt;
            }
            ++i;
            continue;
        }
        int high = hex::digitValue(text[i]);
        int low = hex::digitValue(text[i + 1]);
        // A hyphen or other non-digit inside a pair ends the parse here.
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes[byteIndex++] = static_cast<std::uint8_t>(high << 4 | low);
        i += 2;
    }
    return UUID(bytes);
}

std::optional<UUID> UUID::fromBytes(std::span<const std::uint8_t> bytes) {
    if (bytes.size() != 16) {
        return std::nullopt;
    }
    Bytes copy;
    std::copy(bytes.begin(), bytes.end(), copy.begin());
    return UUID(copy);
}

std::string UUID::uuidString() const {
    std::string text;
    text.reserve(36);
    for (std::size_t i = 0; i < bytes_.size(); ++i) {
        // Byte indices, not character positions: 4 bytes are 8 digits, which puts the first hyphen
        // at position 8.
        if (i == 4 || i == 6 || i == 8 || i == 10) {
            text.push_back('-');
        }
        text.push_back(hex::upperDigits[bytes_[i] >> 4]);
        text.push_back(hex::upperDigits[bytes_[i] & 0x0F]);
    }
    return text;
}

} // namespace platform

// Folds in the bytes one by one, xor before multiply, so their order counts; the product wraps in
// unsigned arithmetic. Equal identifiers hash equally, as unordered containers need.
std::size_t std::hash<platform::UUID>::operator()(const platform::UUID& uuid) const noexcept {
    std::size_t value = 1469598103934665603ull;
    for (auto byte : uuid.bytes()) {
        value = (value ^ byte) * 1099511628211ull;
    }
    return value;
}
