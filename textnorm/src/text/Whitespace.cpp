/*
 * Scans text once from left to right, by code point for splitting and by byte for collapsing.
 * splitAtWhitespace returns views into the caller's text, which must outlive them, while
 * collapseSpaces builds a new string.
 */
#include "textnorm/src/text/Whitespace.h"

#include "Platform/Foundation/Utf8.h"
#include "Platform/Text/CharacterClass.h"

namespace textnorm {

namespace {

// Calls visit(start, length, isWhitespace) for each code point in order.
template <typename Visit> void forEachCodePoint(std::string_view text, Visit visit) {
    std::size_t offset = 0;
    while (offset < text.size()) {
        if (const auto byte = static_cast<unsigned char>(text[offset]); byte < 0x80) {
            visit(offset, 1, platform::isWhitespace(byte));
            ++offset;
            continue;
        }
        const platform::DecodedCodePoint decoded = platform::decodeUtf8(text.substr(offset));
        visit(offset, decoded.length, platform::isWhitespace(decoded.value));
        // The decoder has to report at least one byte even for an ill-formed sequence, or this
        // loop would not end.
        offset += decoded.length;
    }
}

} // namespace

std::vector<std::string_view> splitAtWhitespace(std::string_view text) {
    std::vector<std::string_view> pieces;
    std::size_t pieceStart = 0;
    std::size_t pieceEnd = 0;
    bool inPiece = false;
    forEachCodePoint(text, [&](std::size_t start, std::size_t length, bool whitespace) {
        if (whitespace) {
            if (inPiece) {
                pieces.push_back(text.substr(pieceStart, pieceEnd - pieceStart));
            }
            inPiece = false;
            return;
        }
        if (!inPiece) {
            pieceStart = start;
            inPiece = true;
        }
        // Adding the length keeps all bytes of a multi-byte last character inside the piece.
        pieceEnd = start + length;
    });
    // Text that does not end in white space still has its last piece open here.
    if (inPiece) {
        pieces.push_back(text.substr(pieceStart, pieceEnd - pieceStart));
    }
    return pieces;
}

std::string collapseSpaces(std::string_view text) {
    std::string result;
    result.reserve(text.size());
    for (const char byte : text) {
        // Comparing with the last byte written reduces a leading run to one space too. Bytes
        // suffice, since 0x20 never occurs inside a multi-byte UTF-8 sequence.
        if (byte == ' ' && !result.empty() && result.back() == ' ') {
            continue;
        }
        result.push_back(byte);
    }
    return result;
}

} // namespace textnorm
