#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Platform/Foundation/Error.h"

// A reader of the vocabulary of a SentencePiece model file (a protocol-buffer ModelProto): each
// piece's text and score, in file order. Everything else in the file (the trainer's and the
// normalizer's settings, each piece's type) is skipped.
namespace sonqua::SentencePieceProto {

struct Piece {
    // As written in the model; U+2581 stands for a space.
    std::string piece;
    float score = 0;

    friend bool operator==(const Piece&, const Piece&) = default;
};

// Why a model file was refused. The cases carry no values.
class ParseError : public platform::Error {
public:
    enum class Case { invalidData, unexpectedEnd, invalidUtf8 };
    using enum Case;

    explicit ParseError(Case value);

    Case value() const { return value_; }

    friend bool operator==(const ParseError& left, const ParseError& right) {
        return left.value_ == right.value_;
    }

private:
    Case value_;
};

// The pieces of a model file; empty input gives none. Throws ParseError: unexpectedEnd for a key,
// varint, length or fixed-size value running past the file or its piece message, invalidData for a
// varint longer than 64 bits and for wire types 3, 4, 6 and 7, invalidUtf8 for a piece text that is
// not UTF-8.
std::vector<Piece> parse(std::string_view bytes);

} // namespace sonqua::SentencePieceProto
