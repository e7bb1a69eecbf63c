/*
 * Maps each byte of a text to a printable character by indexing a 256-entry table that is built on
 * the first call.
 */
#include "Sonqua/Shared/BPE/ByteLevelAlphabet.h"

#include "Platform/Text/Utf8.h"

namespace sonqua {

namespace {

bool keepsItsCodePoint(int byte) {
    return (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) || (byte >= 174 && byte <= 255);
}

std::array<std::string, 256> buildCharacters() {
    std::array<std::string, 256> table;
    char32_t next = 256;
    for (int byte = 0; byte < 256; ++byte) {
        // The counter advances just for bytes that don't keep their code point: 0 takes 256, 32
        // takes 288 (U+0120), then 127 takes 289.
        platform::appendUtf8(table[byte], keepsItsCodePoint(byte) ? static_cast<char32_t>(byte) : next++);
    }
    return table;
}

} // namespace

const std::array<std::string, 256>& ByteLevelAlphabet::characters() {
    static const std::array<std::string, 256> table = buildCharacters();
    return table;
}

std::vector<std::string> ByteLevelAlphabet::symbols(std::string_view text) {
    const std::array<std::string, 256>& table = characters();
    std::vector<std::string> result;
    result.reserve(text.size());
    for (const char byte : text) {
        // Where char is signed, byte 0xC3 would index as -61 without the cast.
        result.push_back(table[static_cast<unsigned char>(byte)]);
    }
    return result;
}

} // namespace sonqua
