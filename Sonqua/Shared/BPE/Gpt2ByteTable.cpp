/*
 * Fills a byte-to-character table in a private constructor and shares the one instance;
 * appendSymbols adds to the caller's vector without clearing it, so successive calls accumulate.
 */
#include "Sonqua/Shared/BPE/Gpt2ByteTable.h"

#include "Platform/Foundation/Utf8.h"

namespace sonqua {

namespace {

bool standsForItself(int byte) {
    return (byte >= 33 && byte <= 126) || (byte >= 161 && byte <= 172) || (byte >= 174 && byte <= 255);
}

} // namespace

Gpt2ByteTable::Gpt2ByteTable() {
    char32_t next = 256;
    for (int byte = 0; byte < 256; ++byte) {
        // Byte 173, the last remapped one, takes 323 (U+0143).
        platform::appendUtf8(characters_[static_cast<std::size_t>(byte)],
                             standsForItself(byte) ? static_cast<char32_t>(byte) : next++);
    }
}

const Gpt2ByteTable& Gpt2ByteTable::shared() {
    static const Gpt2ByteTable table;
    return table;
}

void Gpt2ByteTable::appendSymbols(std::string_view text, std::vector<std::string>& symbols) const {
    for (const char byte : text) {
        symbols.push_back(characters_[static_cast<unsigned char>(byte)]);
    }
}

} // namespace sonqua
