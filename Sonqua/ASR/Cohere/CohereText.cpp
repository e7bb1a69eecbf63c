/*
 * Builds the text in one pass with two buffers: finished text, and raw bytes held back until an
 * ordinary piece or the end of the ids. A character's UTF-8 bytes may be spread over several byte
 * pieces, so a run is decoded whole. Word boundaries and trimming come last, over the joined text.
 */
#include "Sonqua/ASR/Cohere/CohereText.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/Trimming.h"
#include "Sonqua/ASR/Cohere/CohereAsrConfig.h"
#include "Sonqua/Shared/Recognition/PieceText.h"

namespace sonqua {

namespace {

std::optional<std::uint8_t> cohereHexDigit(char digit) {
    if (digit >= '0' && digit <= '9') {
        return static_cast<std::uint8_t>(digit - '0');
    }
    if (digit >= 'a' && digit <= 'f') {
        return static_cast<std::uint8_t>(digit - 'a' + 10);
    }
    if (digit >= 'A' && digit <= 'F') {
        return static_cast<std::uint8_t>(digit - 'A' + 10);
    }
    return std::nullopt;
}

} // namespace

std::optional<std::uint8_t> CohereText::parseByteFallback(std::string_view piece) {
    if (piece.size() != 6 || !piece.starts_with("<0x") || piece.back() != '>') {
        return std::nullopt;
    }
    const auto high = cohereHexDigit(piece[3]);
    const auto low = cohereHexDigit(piece[4]);
    if (!high || !low) {
        return std::nullopt;
    }
    // "<0xE2>" gives 14 * 16 + 2 = 226; two digits reach at most 255, so the cast loses nothing.
    return static_cast<std::uint8_t>(*high * 16 + *low);
}

std::string CohereText::convertTokensToText(std::span<const int> ids, const Vocabulary& vocabulary) {
    std::string text;
    std::string pendingBytes;
    const auto flush = [&] {
        text += platform::repairedUtf8(pendingBytes);
        pendingBytes.clear();
    };
    for (const int id : ids) {
        if (id <= CohereAsrConfig::SpecialTokens::startToken) {
            continue;
        }
        const auto entry = vocabulary.find(id);
        // Skipped ids do not flush, so byte pieces on both sides of a control piece still join
        // into one run.
        if (entry == vocabulary.end() || entry->second.empty() || entry->second.starts_with("<|")) {
            continue;
        }
        if (const auto byte = parseByteFallback(entry->second)) {
            pendingBytes.push_back(static_cast<char>(*byte));
            continue;
        }
        flush();
        text += entry->second;
    }
    // Bytes that end the ids have no ordinary piece after them to flush them.
    flush();
    return std::string(platform::trimmingSpacesAndTabs(PieceText::replacingWordBoundaries(text)));
}

} // namespace sonqua
