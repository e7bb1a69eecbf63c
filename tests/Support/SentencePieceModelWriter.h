#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace tamsel::testing {

// Protocol-buffer wire bytes, written field by field, for SentencePiece model files in tests,
// well-formed or not.
class ProtoWriter {
public:
    ProtoWriter& varint(std::uint64_t value);
    ProtoWriter& key(std::uint32_t field, std::uint32_t wireType);
    ProtoWriter& varintField(std::uint32_t field, std::uint64_t value);
    ProtoWriter& bytesField(std::uint32_t field, std::string_view bytes);
    ProtoWriter& floatField(std::uint32_t field, float value);
    ProtoWriter& raw(std::string_view bytes);

    const std::string& bytes() const { return bytes_; }

private:
    std::string bytes_;
};

// The piece types of the SentencePiece model message.
enum class SentencePieceType : std::uint32_t {
    normal = 1,
    unknown = 2,
    control = 3,
    userDefined = 4,
    byte = 6
};

struct SentencePieceModelPiece {
    std::string text;
    float score = 0;
    SentencePieceType type = SentencePieceType::normal;
};

// A unigram model with these pieces, trainer settings (byte fallback as asked, unknown id 0)
// and an identity normalizer that adds the leading space marker and keeps spaces as they are:
// what libsentencepiece needs to load it and what this system's reader skips.
std::string sentencePieceModel(const std::vector<SentencePieceModelPiece>& pieces, bool byteFallback);

// The 256 byte pieces "<0x00>" … "<0xFF>", score 0.
std::vector<SentencePieceModelPiece> sentencePieceBytePieces();

} // namespace tamsel::testing
