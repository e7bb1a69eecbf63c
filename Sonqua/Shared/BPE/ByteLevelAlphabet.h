#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace sonqua {

// The printable alphabet of byte-level BPE: every byte value stands for one character, so that any
// UTF-8 text becomes a string of vocabulary symbols. The bytes 33-126, 161-172 and 174-255 keep their
// own code point; the other 68, in increasing order, take U+0100 onwards (a space becomes U+0120).
class ByteLevelAlphabet {
public:
    // The 256 characters in UTF-8, indexed by byte value; built once, shared by every thread.
    static const std::array<std::string, 256>& characters();
    // One symbol per byte of `text`, in order.
    static std::vector<std::string> symbols(std::string_view text);
};

} // namespace sonqua
