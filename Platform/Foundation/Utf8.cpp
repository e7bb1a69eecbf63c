/*
 * Decodes, checks, repairs and encodes UTF-8. The functions that walk a whole string peel one
 * sequence at a time off the front of a view with decodeUtf8 and drop the bytes it consumed; that
 * count is at least one, so they end on any input. Repair passes the decoded values back through
 * appendUtf8, which restores the same bytes for well-formed input.
 */
#include "Platform/Foundation/Utf8.h"

namespace platform {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

DecodedCodePoint decodeUtf8(std::string_view bytes) {
    // Read without a length check, so callers must test for an empty view first.
    const auto lead = static_cast<unsigned char>(bytes[0]);
    if (lead < 0x80) {
        return {lead, 1, true};
    }
    // Well-formed sequences by lead byte; the second byte's range is narrower after
    // E0, ED, F0 and F4 so that overlong forms, surrogates and values past U+10FFFF fail.
    std::size_t length = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t value = 0;
    // C0 and C1 could only begin overlong two-byte forms, so they fall to the last branch together
    // with stray continuation bytes and F5 to FF.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        value = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        value = lead & 0x0F;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        value = lead & 0x07;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return {replacementCharacter, 1, false};
    }
    for (std::size_t index = 1; index < length; ++index) {
        if (index >= bytes.size()) {
            return {replacementCharacter, index, false};
        }
        const auto byte = static_cast<unsigned char>(bytes[index]);
        const bool inRange = index == 1 ? byte >= low && byte <= high : isContinuation(byte);
        // The offending byte is not consumed, as it may begin the next sequence: E2 82 41 yields
        // U+FFFD with length 2, then 41 decodes as "A".
        if (!inRange) {
            return {replacementCharacter, index, false};
        }
        // Each continuation byte adds six bits: E2 82 AC goes 0x2, 0x82, 0x20AC.
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, length, true};
}

std::vector<char32_t> codePoints(std::string_view utf8) {
    std::vector<char32_t> result;
    result.reserve(utf8.size());
    while (!utf8.empty()) {
        const DecodedCodePoint decoded = decodeUtf8(utf8);
        result.push_back(decoded.value);
        utf8.remove_prefix(decoded.length);
    }
    return result;
}

bool isValidUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const DecodedCodePoint decoded = decodeUtf8(bytes);
        if (!decoded.wellFormed) {
            return false;
        }
        bytes.remove_prefix(decoded.length);
    }
    return true;
}

std::string repairedUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string result;
    // U+FFFD takes three bytes, so one bad byte lengthens the text by two; further ones may make
    // the string grow again.
    result.reserve(bytes.size() + 2);
    while (!bytes.empty()) {
        const DecodedCodePoint decoded = decodeUtf8(bytes);
        appendUtf8(result, decoded.value);
        bytes.remove_prefix(decoded.length);
    }
    return result;
}

void appendUtf8(std::string& utf8, char32_t codePoint) {
    if (codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF)) {
        codePoint = replacementCharacter;
    }
    if (codePoint < 0x80) {
        utf8.push_back(static_cast<char>(codePoint));
    } else if (codePoint < 0x800) {
        // U+00E9 becomes C3 A9: the top bits give 3, the low six 0x29.
        utf8.push_back(static_cast<char>(0xC0 | (codePoint >> 6)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else if (codePoint < 0x10000) {
        utf8.push_back(static_cast<char>(0xE0 | (codePoint >> 12)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    } else {
        utf8.push_back(static_cast<char>(0xF0 | (codePoint >> 18)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F)));
        utf8.push_back(static_cast<char>(0x80 | (codePoint & 0x3F)));
    }
}

} // namespace platform
