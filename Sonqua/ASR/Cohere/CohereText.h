#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "Sonqua/Shared/Recognition/Vocabulary.h"

namespace sonqua {

// Turning Cohere's generated token ids into text.
struct CohereText {
    CohereText() = delete;

    // The byte of a piece written "<0x" + two hexadecimal digits (either case) + ">", nothing otherwise.
    static std::optional<std::uint8_t> parseByteFallback(std::string_view piece);

    // The pieces of the ids in order: ids 0 to 4, ids without a piece, empty pieces and "<|" control
    // pieces add nothing; runs of byte pieces are decoded together as UTF-8 (each ill-formed sequence
    // one U+FFFD). Every U+2581 becomes a space and spaces and tabs are trimmed at both ends.
    static std::string convertTokensToText(std::span<const int> ids, const Vocabulary& vocabulary);
};

} // namespace sonqua
