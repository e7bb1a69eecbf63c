/*
 * Walks UTF-8 from the front, one code point at a time. decodeUtf8 checks and decodes a single
 * sequence, and the other two functions drop the length it returns and call it again. That length
 * is at least one even for bad bytes, which is what ends their loops.
 */
#include "textnorm/src/text/Utf8.h"

#include "Platform/Text/Utf8.h"

namespace textnorm {

namespace {

bool isContinuation(unsigned char byte) {
    return (byte & 0xC0) == 0x80;
}

} // namespace

DecodedCodePoint decodeUtf8(std::string_view bytes) {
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
        // Bytes 80 to C1 and F5 to FF cannot start a sequence, so one byte is consumed.
        return {platform::replacementCharacter, 1, false};
    }
    for (std::size_t index = 1; index < length; ++index) {
        if (index >= bytes.size()) {
            return {platform::replacementCharacter, index, false};
        }
        const auto byte = static_cast<unsigned char>(bytes[index]);
        const bool inRange = index == 1 ? byte >= low && byte <= high : isContinuation(byte);
        if (!inRange) {
            // index counts the bytes accepted so far, and the offending byte stays for the next
            // call: E2 82 41 returns length 2, then 41 decodes as "A".
            return {platform::replacementCharacter, index, false};
        }
        value = (value << 6) | (byte & 0x3F);
    }
    return {value, length, true};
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

std::string toValidUtf8(std::string_view bytes) {
    if (isValidUtf8(bytes)) {
        return std::string(bytes);
    }
    std::string result;
    // U+FFFD takes three bytes in UTF-8, so one bad byte lengthens the text by two; with more of
    // them the string may reallocate.
    result.reserve(bytes.size() + 2);
    while (!bytes.empty()) {
        const DecodedCodePoint decoded = decodeUtf8(bytes);
        platform::appendUtf8(result, decoded.value);
        bytes.remove_prefix(decoded.length);
    }
    return result;
}

} // namespace textnorm
