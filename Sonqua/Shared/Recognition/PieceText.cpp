#include "Sonqua/Shared/Recognition/PieceText.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"
#include "Platform/Text/Graphemes.h"
#include "Sonqua/Shared/ASRConstants.h"

namespace sonqua::PieceText {

namespace {

constexpr std::string_view mark = ASRConstants::sentencePieceWordBoundary;

// Length in bytes of the space separator (Zs) or tab that `text` starts with, or 0.
std::size_t leadingSpaceLength(std::string_view text) {
    if (text.empty()) {
        return 0;
    }
    const platform::DecodedCodePoint decoded = platform::decodeUtf8(text);
    const bool space =
        decoded.wellFormed && (decoded.value == U'\t' || platform::isSpaceSeparator(decoded.value));
    return space ? decoded.length : 0;
}

// Length in bytes of the space separator or tab that `text` ends with, or 0.
std::size_t trailingSpaceLength(std::string_view text) {
    for (std::size_t length : {1, 2, 3}) {
        if (text.size() >= length && leadingSpaceLength(text.substr(text.size() - length)) == length) {
            return length;
        }
    }
    return 0;
}

std::string replacingMark(std::string_view piece, std::string_view replacement) {
    std::string result;
    result.reserve(piece.size());
    for (std::size_t position = 0;;) {
        const std::size_t next = piece.find(mark, position);
        result.append(piece.substr(position, next - position));
        if (next == std::string_view::npos) {
            return result;
        }
        result.append(replacement);
        position = next + mark.size();
    }
}

} // namespace

std::string_view trimmingSpaces(std::string_view text) {
    while (std::size_t length = leadingSpaceLength(text)) {
        text.remove_prefix(length);
    }
    while (std::size_t length = trailingSpaceLength(text)) {
        text.remove_suffix(length);
    }
    return text;
}

std::string replacingWordBoundaries(std::string_view piece) {
    return replacingMark(piece, " ");
}

std::string removingWordBoundaries(std::string_view piece) {
    return replacingMark(piece, "");
}

std::optional<std::string_view> afterWordStart(std::string_view piece) {
    // Only a piece that begins with the mark's or a space's bytes can qualify; the grapheme
    // test then keeps a mark followed by a combining character from counting.
    if (!piece.starts_with(mark) && !piece.starts_with(' ')) {
        return std::nullopt;
    }
    const std::string_view first = platform::firstGrapheme(piece);
    if (first != mark && first != " ") {
        return std::nullopt;
    }
    return piece.substr(first.size());
}

} // namespace sonqua::PieceText
