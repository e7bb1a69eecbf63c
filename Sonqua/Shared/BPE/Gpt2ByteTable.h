#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// GPT-2's byte-level alphabet: every byte as one printable character, so that byte-pair merges work on
// text of any bytes. Bytes 33-126, 161-172 and 174-255 stand for themselves; the other 68, in ascending
// order, for U+0100 onward (a space is U+0120).
class Gpt2ByteTable {
public:
    // Built once, on first use, safely from several threads.
    static const Gpt2ByteTable& shared();

    // The UTF-8 text of byte b's character.
    const std::string& character(unsigned char byte) const { return characters_[byte]; }
    // Each byte of `text` as its character, one symbol a byte.
    void appendSymbols(std::string_view text, std::vector<std::string>& symbols) const;

private:
    Gpt2ByteTable();

    std::array<std::string, 256> characters_;
};

} // namespace sonqua
