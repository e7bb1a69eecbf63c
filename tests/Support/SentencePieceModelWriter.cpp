/*
 * Builds a SentencePiece model file in memory by writing the protobuf wire format by hand. The
 * writer's methods append to one byte string and can be chained. Nested messages are built in
 * writers of their own and then added as byte fields, because their length has to precede them.
 */
#include "tests/Support/SentencePieceModelWriter.h"

#include <cstring>

#include <fmt/format.h>

namespace tamsel::testing {

// Puts out seven bits at a time, lowest first, with the top bit set on all bytes but the last: 300
// becomes AC 02. Zero still gives one byte.
ProtoWriter& ProtoWriter::varint(std::uint64_t value) {
    while (value >= 0x80) {
        bytes_ += static_cast<char>((value & 0x7F) | 0x80);
        value >>= 7;
    }
    bytes_ += static_cast<char>(value);
    return *this;
}

// Field 1 with wire type 2 gives 0A; from field 16 on, the key takes more than one byte.
ProtoWriter& ProtoWriter::key(std::uint32_t field, std::uint32_t wireType) {
    return varint(static_cast<std::uint64_t>(field) << 3 | wireType);
}

ProtoWriter& ProtoWriter::varintField(std::uint32_t field, std::uint64_t value) {
    return key(field, 0).varint(value);
}

ProtoWriter& ProtoWriter::bytesField(std::uint32_t field, std::string_view bytes) {
    key(field, 2).varint(bytes.size());
    bytes_ += bytes;
    return *this;
}

ProtoWriter& ProtoWriter::floatField(std::uint32_t field, float value) {
    key(field, 5);
    std::uint32_t word = 0;
    std::memcpy(&word, &value, sizeof word);
    // Shifting puts the lowest byte first whatever the host's byte order: 1.0 becomes 00 00 80 3F.
    for (int shift = 0; shift < 32; shift += 8) {
        bytes_ += static_cast<char>((word >> shift) & 0xFF);
    }
    return *this;
}

ProtoWriter& ProtoWriter::raw(std::string_view bytes) {
    bytes_ += bytes;
    return *this;
}

std::string sentencePieceModel(const std::vector<SentencePieceModelPiece>& pieces, bool byteFallback) {
    ProtoWriter model;
    for (const SentencePieceModelPiece& piece : pieces) {
        ProtoWriter message;
        message.bytesField(1, piece.text).floatField(2, piece.score);
        message.varintField(3, static_cast<std::uint32_t>(piece.type));
        // Repeats field 1 for each piece, so the order of the pieces decides their ids.
        model.bytesField(1, message.bytes());
    }
    ProtoWriter trainer;
    // model_type UNIGRAM, vocab_size, byte_fallback, unk_id, bos_id, eos_id, pad_id -1.
    trainer.varintField(3, 1).varintField(4, pieces.size()).varintField(35, byteFallback ? 1 : 0);
    // Protobuf writes a negative integer as its 64-bit pattern, so the -1 takes ten bytes.
    trainer.varintField(40, 0).varintField(41, 1).varintField(42, 2).varintField(
        43, static_cast<std::uint64_t>(-1));
    model.bytesField(2, trainer.bytes());
    ProtoWriter normalizer;
    // name, add_dummy_prefix, remove_extra_whitespaces, escape_whitespaces.
    normalizer.bytesField(1, "identity").varintField(3, 1).varintField(4, 0).varintField(5, 1);
    model.bytesField(3, normalizer.bytes());
    return model.bytes();
}

std::vector<SentencePieceModelPiece> sentencePieceBytePieces() {
    std::vector<SentencePieceModelPiece> pieces;
    for (int byte = 0; byte < 256; ++byte) {
        pieces.push_back({fmt::format("<0x{:02X}>", byte), 0, SentencePieceType::byte});
    }
    return pieces;
}

} // namespace tamsel::testing
