/*
 * Reads a serialized protocol-buffer message at two levels. parse goes through the outer message
 * and hands the payload of each length-delimited field 1 to parsePiece, which runs a second reader
 * over just those bytes. Both loops take their fields from nextField, which turns the reader's
 * failure results into a ParseError, so one bad field abandons the whole result instead of
 * returning a partial list.
 */
#include "Sonqua/Shared/SentencePiece/SentencePieceProto.h"

#include <cstdint>
#include <cstring>

#include "Platform/Foundation/ProtobufFieldReader.h"
#include "Platform/Foundation/Utf8.h"

namespace sonqua::SentencePieceProto {

namespace {

std::string_view caseName(ParseError::Case value) {
    switch (value) {
    case ParseError::invalidData:
        return "invalidData";
    case ParseError::unexpectedEnd:
        return "unexpectedEnd";
    case ParseError::invalidUtf8:
        return "invalidUtf8";
    }
    return {};
}

using platform::ProtobufField;
using platform::ProtobufFieldReader;
using platform::ProtobufWireType;

// The next field of `reader`, or the parse error its bytes are.
ProtobufField nextField(ProtobufFieldReader& reader) {
    ProtobufField field;
    switch (reader.next(field)) {
    case ProtobufFieldReader::Result::field:
        return field;
    case ProtobufFieldReader::Result::truncated:
        throw ParseError(ParseError::unexpectedEnd);
    case ProtobufFieldReader::Result::invalid:
        break;
    }
    throw ParseError(ParseError::invalidData);
}

Piece parsePiece(std::string_view message) {
    // A field that occurs twice overwrites the earlier value, and one that is absent leaves the
    // default: empty text or score 0.
    Piece piece;
    ProtobufFieldReader reader(message);
    while (!reader.done()) {
        const ProtobufField field = nextField(reader);
        if (field.number == 1 && field.type == ProtobufWireType::lengthDelimited) {
            if (!platform::isValidUtf8(field.payload)) {
                throw ParseError(ParseError::invalidUtf8);
            }
            piece.piece = std::string(field.payload);
        } else if (field.number == 2 && field.type == ProtobufWireType::fixed32) {
            // The score's bits arrive low byte first. Shifts assemble them alike on any host byte
            // order: 00 00 80 3F gives 0x3F800000, the float 1.0.
            const std::string_view bits = field.payload;
            const std::uint32_t word = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bits[0])) |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bits[1])) << 8 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bits[2])) << 16 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bits[3])) << 24;
            // Copies the bit pattern; a cast would convert the integer's numeric value.
            std::memcpy(&piece.score, &word, sizeof word);
        }
        // Every other field (the piece type, field 3, among them) is read and dropped.
    }
    return piece;
}

} // namespace

ParseError::ParseError(Case value)
    : Error("SentencePiece model could not be read (" + std::string(caseName(value)) + ")"), value_(value) {}

std::vector<Piece> parse(std::string_view bytes) {
    std::vector<Piece> pieces;
    ProtobufFieldReader reader(bytes);
    while (!reader.done()) {
        const ProtobufField field = nextField(reader);
        if (field.number == 1 && field.type == ProtobufWireType::lengthDelimited) {
            // Added even when the message is empty: the tokenizer uses list positions as ids, so
            // dropping one would shift all later ids.
            pieces.push_back(parsePiece(field.payload));
        }
    }
    return pieces;
}

} // namespace sonqua::SentencePieceProto
