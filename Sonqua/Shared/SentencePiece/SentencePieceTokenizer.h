#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/SentencePiece/SentencePieceProto.h"
#include "Sonqua/Shared/SentencePiece/SentencePieceTrie.h"

namespace sonqua {

// A unigram SentencePiece tokenizer over a model file's vocabulary: a Viterbi search over the
// text's Unicode scalars, with byte fallback for scalars no piece covers. Every piece, control and
// byte pieces included, takes part on equal terms. The pieces ending at each place come from one pass
// over the text through the piece trie's suffix links, so the work grows with the text and the pieces
// it holds, not with how long a piece its characters begin. Immutable once built; encode may run on
// any number of threads at once.
class SentencePieceTokenizer {
public:
    // Throws SentencePieceProto::ParseError for a file the reader refuses.
    explicit SentencePieceTokenizer(std::string_view modelData);

    // The ids of the text's pieces. Spaces become U+2581 and one U+2581 leads the text; nothing else
    // is normalized. A scalar that no piece covers takes the byte pieces of its UTF-8 bytes, or
    // vanishes when one of them is missing. Empty text gives no ids.
    std::vector<int> encode(std::string_view text) const;

    // In file order; an id is a position in this list.
    const std::vector<SentencePieceProto::Piece>& pieces() const { return pieces_; }
    // The longest piece, in Unicode scalars.
    std::size_t maxPieceLength() const { return maxPieceLength_; }
    // The score of one scalar left to byte fallback: min(0, lowest piece score) − 10.
    float unknownScore() const { return unknownScore_; }
    // The id of a piece text; the later id when two pieces share a text; -1 when none has it.
    int pieceId(std::string_view text) const;

private:
    // Appends the byte-piece ids of the scalar's UTF-8 bytes, or nothing when one byte has none.
    void appendByteFallback(std::string_view scalar, std::vector<int>& ids) const;

    std::vector<SentencePieceProto::Piece> pieces_;
    // Piece texts to their ids.
    SentencePieceTrie pieceTrie_;
    std::size_t maxPieceLength_ = 0;
    // The id of the piece "<0xHH>" for each byte; -1 where the model has none.
    std::array<int, 256> byteToId_{};
    float unknownScore_ = 0;
};

} // namespace sonqua
