/*
 * Checks the reader that pulls the pieces, each a text with a score, out of a serialized
 * SentencePiece model. A small protobuf writer builds the files field by field, so that valid,
 * unusual and broken encodings can all be made. Accepted files must give their pieces in order
 * with everything else skipped; refused ones must throw the matching error case. Many broken files
 * are built so that a reader with one check missing would carry on or report another case.
 */
#include "Sonqua/Shared/SentencePiece/SentencePieceProto.h"

#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/Support/SentencePieceModelWriter.h"

namespace sonqua {
namespace {

using SentencePieceProto::ParseError;
using SentencePieceProto::Piece;
using tamsel::testing::ProtoWriter;

// The third field is one the reader has to step over, so every piece made here also exercises
// skipping inside a piece.
std::string pieceMessage(std::string_view text, float score) {
    return ProtoWriter().bytesField(1, text).floatField(2, score).varintField(3, 1).bytes();
}

TEST(SentencePieceProtoTest, ReadsThePiecesInFileOrderAndSkipsEveryOtherField) {
    // An empty input is a valid message without fields, not a truncated one.
    EXPECT_TRUE(SentencePieceProto::parse("").empty());

    ProtoWriter file;
    // The nested message has a field 1 of its own. It must be skipped as a whole, or "trainer
    // input" would turn up as a piece; fields 3 and 5 below repeat the trap.
    file.bytesField(2, ProtoWriter().varintField(3, 1).bytesField(1, "trainer input").bytes());
    file.bytesField(1, pieceMessage("\u2581the", -1.5F));
    // Fields the reader does not know, of every skippable wire type, at the top and inside a piece.
    file.varintField(7, 300).key(8, 1).raw("12345678").key(9, 5).raw("1234").bytesField(10, "skipped");
    // Text and score each appear twice, and the last one wins, as protobuf prescribes for repeated
    // occurrences of a single-valued field: "a" with 2.25 remains.
    file.bytesField(1, ProtoWriter()
                           .varintField(9, 5)
                           .key(10, 1)
                           .raw("12345678")
                           .bytesField(1, "first")
                           .bytesField(1, "a")
                           .floatField(2, 1.0F)
                           .floatField(2, 2.25F)
                           .key(11, 5)
                           .raw("1234")
                           .bytes());
    // Field 1 with another wire type is no piece.
    file.varintField(1, 42);
    // A piece without text or score.
    file.bytesField(1, "");
    file.bytesField(3, ProtoWriter().bytesField(1, "identity").bytes());
    file.bytesField(5, ProtoWriter().bytesField(1, "identity").bytes());

    // Field 1 was written four times at the top, but the varint one does not count. The empty
    // message still takes a place, with empty text and score 0, since dropping it would shift the
    // position of every later piece.
    EXPECT_EQ(SentencePieceProto::parse(file.bytes()),
              (std::vector<Piece>{{"\u2581the", -1.5F}, {"a", 2.25F}, {"", 0.0F}}));
}

// Finding no piece is a result, not an error.
TEST(SentencePieceProtoTest, AFileOfOtherFieldsHasNoPieces) {
    ProtoWriter file;
    file.bytesField(2, "trainer").bytesField(3, "normalizer").bytesField(4, "self test");
    EXPECT_TRUE(SentencePieceProto::parse(file.bytes()).empty());
}

TEST(SentencePieceProtoTest, ATenByteVarintGivesBit63FromItsLastByte) {
    // 2^64 − 1 takes ten bytes, the last of them 0x01.
    const std::string file = ProtoWriter()
                                 .varintField(6, std::numeric_limits<std::uint64_t>::max())
                                 .bytesField(1, pieceMessage("x", 1))
                                 .bytes();
    EXPECT_EQ(SentencePieceProto::parse(file), (std::vector<Piece>{{"x", 1.0F}}));
}

struct RefusedModelFile {
    const char* name;
    std::string bytes;
    ParseError::Case expected;
};

TEST(SentencePieceProtoTest, RefusesMalformedFilesWithTheirCase) {
    const std::string piece = pieceMessage("\u2581word", -2);
    // Holds 18 bytes: key, length and a piece of 16. Cutting three leaves 13 where the length
    // promises 16.
    const std::string whole = ProtoWriter().bytesField(1, piece).bytes();
    // The case tells a wrong encoding from a short one. Groups (wire types 3 and 4) and the
    // undefined types 6 and 7 are invalid data, as is a tenth varint byte of 0x81, which asks for
    // an eleventh; that byte is supplied so that the input does not simply run out. Limits are
    // those of the enclosing message: a piece of 3 bytes has one left after the text's key and
    // length, so a text of 5 is refused although the file goes on.
    const std::vector<RefusedModelFile> files{
        {"group start at the top", ProtoWriter().key(4, 3).bytes(), ParseError::invalidData},
        {"group end inside a piece", ProtoWriter().bytesField(1, ProtoWriter().key(2, 4).bytes()).bytes(),
         ParseError::invalidData},
        {"wire type 6", ProtoWriter().key(4, 6).bytes(), ParseError::invalidData},
        {"wire type 7 inside a piece", ProtoWriter().bytesField(1, ProtoWriter().key(5, 7).bytes()).bytes(),
         ParseError::invalidData},
        {"ten-byte varint with its high bit set",
         ProtoWriter().key(6, 0).raw("\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\xFF\x81").raw("\x01").bytes(),
         ParseError::invalidData},
        {"cut inside a piece", whole.substr(0, whole.size() - 3), ParseError::unexpectedEnd},
        {"cut inside a key", ProtoWriter().raw("\x8A").bytes(), ParseError::unexpectedEnd},
        {"cut inside a varint value", ProtoWriter().key(6, 0).raw("\x80\x80").bytes(),
         ParseError::unexpectedEnd},
        {"fixed 64 past the end", ProtoWriter().key(6, 1).raw("1234567").bytes(), ParseError::unexpectedEnd},
        {"fixed 32 past the end", ProtoWriter().key(6, 5).raw("123").bytes(), ParseError::unexpectedEnd},
        {"length of 2^63", ProtoWriter().key(6, 2).varint(std::uint64_t{1} << 63).raw("abc").bytes(),
         ParseError::unexpectedEnd},
        // Added to the offset, this length would wrap round to the varint's last byte (0x01: a fixed
        // 64 of field 0) and the reader would go on to find the piece after it.
        {"length of 2^64 - 1",
         ProtoWriter()
             .key(6, 2)
             .varint(std::numeric_limits<std::uint64_t>::max())
             .raw("12345678")
             .bytesField(1, piece)
             .bytes(),
         ParseError::unexpectedEnd},
        // The text's length stays within the file but runs past its piece message.
        {"text past its piece", ProtoWriter().key(1, 2).varint(3).key(1, 2).varint(5).raw("abcdefgh").bytes(),
         ParseError::unexpectedEnd},
        {"score past its piece", ProtoWriter().key(1, 2).varint(3).key(2, 5).raw("abcdefgh").bytes(),
         ParseError::unexpectedEnd},
        {"piece text that is no UTF-8", ProtoWriter().bytesField(1, pieceMessage("ab\xC3", 0)).bytes(),
         ParseError::invalidUtf8},
    };
    for (const RefusedModelFile& file : files) {
        try {
            SentencePieceProto::parse(file.bytes);
            ADD_FAILURE() << file.name << ": accepted";
        } catch (const ParseError& error) {
            // Compares the error case alone; where in the input the reader stopped is not checked.
            EXPECT_EQ(error.value(), file.expected) << file.name;
        }
    }
}

} // namespace
} // namespace sonqua
