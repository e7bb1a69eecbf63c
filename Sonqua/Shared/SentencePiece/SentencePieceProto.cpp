#include "Sonqua/Shared/SentencePiece/SentencePieceProto.h"

#include <cstdint>
#include <cstring>

#include "Platform/Foundation/Utf8.h"

namespace sonqua::SentencePieceProto {

namespace {

constexpr std::uint64_t wireVarint = 0;
constexpr std::uint64_t wireFixed64 = 1;
constexpr std::uint64_t wireLengthDelimited = 2;
constexpr std::uint64_t wireFixed32 = 5;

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

// A walk over one message's bytes, [offset, end), that never reads at or past `end`.
class MessageReader {
public:
    MessageReader(std::string_view bytes, std::size_t begin, std::size_t end)
        : bytes_(bytes), offset_(begin), end_(end) {}

    bool atEnd() const { return offset_ >= end_; }

    // Little-endian base 128, at most ten bytes; the tenth gives bit 63 alone.
    std::uint64_t readVarint() {
        std::uint64_t value = 0;
        for (int index = 0; index < 10; ++index) {
            if (offset_ >= end_) {
                throw ParseError(ParseError::unexpectedEnd);
            }
            const auto byte = static_cast<std::uint8_t>(bytes_[offset_++]);
            if (index == 9) {
                if ((byte & 0x80) != 0) {
                    throw ParseError(ParseError::invalidData);
                }
                return value | (static_cast<std::uint64_t>(byte & 0x01) << 63);
            }
            value |= static_cast<std::uint64_t>(byte & 0x7F) << (7 * index);
            if ((byte & 0x80) == 0) {
                return value;
            }
        }
        return value;
    }

    // The next `length` bytes; a length beyond the message's end (2^63 and more included) is refused
    // before any offset is added to it.
    std::string_view take(std::uint64_t length) {
        if (length > end_ - offset_) {
            throw ParseError(ParseError::unexpectedEnd);
        }
        const std::string_view taken = bytes_.substr(offset_, static_cast<std::size_t>(length));
        offset_ += static_cast<std::size_t>(length);
        return taken;
    }

    std::string_view takeLengthDelimited() { return take(readVarint()); }

    // Skips a value this reader does not keep, by its wire type.
    void skip(std::uint64_t wireType) {
        switch (wireType) {
        case wireVarint:
            readVarint();
            return;
        case wireFixed64:
            take(8);
            return;
        case wireLengthDelimited:
            takeLengthDelimited();
            return;
        case wireFixed32:
            take(4);
            return;
        default:
            // Groups (3, 4) and the undefined types 6 and 7.
            throw ParseError(ParseError::invalidData);
        }
    }

private:
    std::string_view bytes_;
    std::size_t offset_;
    std::size_t end_;
};

Piece parsePiece(std::string_view message) {
    Piece piece;
    MessageReader reader(message, 0, message.size());
    while (!reader.atEnd()) {
        const std::uint64_t key = reader.readVarint();
        const std::uint64_t field = key >> 3;
        const std::uint64_t wireType = key & 7;
        if (field == 1 && wireType == wireLengthDelimited) {
            const std::string_view text = reader.takeLengthDelimited();
            if (!platform::isValidUtf8(text)) {
                throw ParseError(ParseError::invalidUtf8);
            }
            piece.piece = std::string(text);
        } else if (field == 2 && wireType == wireFixed32) {
            const std::string_view bits = reader.take(4);
            const std::uint32_t word = static_cast<std::uint32_t>(static_cast<std::uint8_t>(bits[0])) |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bits[1])) << 8 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bits[2])) << 16 |
                                       static_cast<std::uint32_t>(static_cast<std::uint8_t>(bits[3])) << 24;
            std::memcpy(&piece.score, &word, sizeof word);
        } else {
            // The piece type (field 3) is read and dropped like any other field.
            reader.skip(wireType);
        }
    }
    return piece;
}

} // namespace

ParseError::ParseError(Case value)
    : Error("SentencePiece model could not be read (" + std::string(caseName(value)) + ")"), value_(value) {}

std::vector<Piece> parse(std::string_view bytes) {
    std::vector<Piece> pieces;
    MessageReader reader(bytes, 0, bytes.size());
    while (!reader.atEnd()) {
        const std::uint64_t key = reader.readVarint();
        const std::uint64_t field = key >> 3;
        const std::uint64_t wireType = key & 7;
        if (field == 1 && wireType == wireLengthDelimited) {
            pieces.push_back(parsePiece(reader.takeLengthDelimited()));
        } else {
            reader.skip(wireType);
        }
    }
    return pieces;
}

} // namespace sonqua::SentencePieceProto
