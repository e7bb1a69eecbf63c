/*
 * Repairs, checks and trims UTF-8 by way of platform code points. The check compares a text with
 * its repaired form, and trimming removes whole encoded characters, so it never cuts one in half.
 */
#include "Sonqua/Shared/Hub/HubText.h"

#include <vector>

#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Utf8.h"

namespace sonqua {

namespace {

// Whether `sequence` is exactly one well-formed UTF-8 encoded white-space character.
bool isWhiteCharacter(std::string_view sequence) {
    if (sequence.empty())
        return false;
    const std::vector<char32_t> decoded = platform::codePoints(sequence);
    if (decoded.size() != 1 || !platform::isWhitespace(decoded.front()))
        return false;
    std::string encoded;
    platform::appendUtf8(encoded, decoded.front());
    // Holds the sequence to the character's exact bytes, whatever decoding made of ill-formed
    // input.
    return encoded == sequence;
}

std::size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80)
        return 1;
    if ((lead & 0xE0) == 0xC0)
        return 2;
    if ((lead & 0xF0) == 0xE0)
        return 3;
    if ((lead & 0xF8) == 0xF0)
        return 4;
    // A continuation byte or 0xF8 and above starts no sequence.
    return 0;
}

} // namespace

std::string HubText::repairedUTF8(std::string_view bytes) {
    std::string text;
    // Only a first estimate: a replaced byte can grow to the three bytes of U+FFFD.
    text.reserve(bytes.size());
    for (char32_t codePoint : platform::codePoints(bytes))
        platform::appendUtf8(text, codePoint);
    return text;
}

bool HubText::isWellFormedUTF8(std::string_view bytes) {
    // Repair changes the bytes exactly when some sequence was ill-formed.
    return repairedUTF8(bytes) == bytes;
}

std::string_view HubText::trimmed(std::string_view text) {
    while (!text.empty()) {
        const std::size_t length = sequenceLength(static_cast<unsigned char>(text.front()));
        if (length == 0 || length > text.size() || !isWhiteCharacter(text.substr(0, length)))
            break;
        text.remove_prefix(length);
    }
    while (!text.empty()) {
        // Steps back over at most three continuation bytes: for "a" and E3 80 80, start goes 3, 2,
        // 1 and the last three bytes are tested together.
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4 &&
               (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        if (!isWhiteCharacter(text.substr(start)))
            break;
        text.remove_suffix(text.size() - start);
    }
    // Still a view into the caller's bytes, which must outlive it.
    return text;
}

} // namespace sonqua
