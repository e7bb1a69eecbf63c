#include "Sonqua/Shared/SentencePiece/SentencePieceTokenizer.h"

#include <algorithm>
#include <cstdint>
#include <limits>

#include <fmt/format.h>

#include "Platform/Foundation/Utf8.h"

namespace sonqua {

namespace {

constexpr std::string_view spaceMarker = "\u2581";

// The byte offset of every scalar's start, and the text's length at the end.
std::vector<std::size_t> scalarOffsets(std::string_view text) {
    std::vector<std::size_t> offsets;
    offsets.reserve(text.size() + 1);
    std::size_t offset = 0;
    while (offset < text.size()) {
        offsets.push_back(offset);
        offset += platform::decodeUtf8(text.substr(offset)).length;
    }
    offsets.push_back(text.size());
    return offsets;
}

} // namespace

SentencePieceTokenizer::SentencePieceTokenizer(std::string_view modelData)
    : pieces_(SentencePieceProto::parse(modelData)) {
    float lowestScore = 0;
    for (std::size_t id = 0; id < pieces_.size(); ++id) {
        const SentencePieceProto::Piece& piece = pieces_[id];
        pieceTrie_.insert(piece.piece, static_cast<int>(id));
        maxPieceLength_ = std::max(maxPieceLength_, platform::codePoints(piece.piece).size());
        lowestScore = std::min(lowestScore, piece.score);
    }
    pieceTrie_.linkSuffixes();
    unknownScore_ = lowestScore - 10.0F;
    for (std::size_t byte = 0; byte < byteToId_.size(); ++byte) {
        byteToId_[byte] = pieceId(fmt::format("<0x{:02X}>", byte));
    }
}

int SentencePieceTokenizer::pieceId(std::string_view text) const {
    const int node = pieceTrie_.walk(SentencePieceTrie::root, text);
    return node == SentencePieceTrie::none ? -1 : pieceTrie_.pieceAt(node);
}

std::vector<int> SentencePieceTokenizer::encode(std::string_view text) const {
    if (text.empty()) {
        return {};
    }
    // Ill-formed bytes become U+FFFD first, so that every scalar below is one well-formed sequence.
    const std::string repaired = platform::repairedUtf8(text);
    std::string normalized(spaceMarker);
    normalized.reserve(repaired.size() * 3 + spaceMarker.size());
    for (char byte : repaired) {
        if (byte == ' ') {
            normalized += spaceMarker;
        } else {
            normalized += byte;
        }
    }

    const std::vector<std::size_t> offsets = scalarOffsets(normalized);
    const std::size_t count = offsets.size() - 1;
    // The scalar that starts at each byte offset; none inside a scalar.
    constexpr std::size_t insideScalar = static_cast<std::size_t>(-1);
    std::vector<std::size_t> scalarAt(normalized.size() + 1, insideScalar);
    for (std::size_t scalar = 0; scalar <= count; ++scalar) {
        scalarAt[offsets[scalar]] = scalar;
    }
    constexpr int byteFallback = -1;
    struct Step {
        int id = 0;
        std::size_t start = 0;
    };
    std::vector<float> best(count + 1, -std::numeric_limits<float>::infinity());
    std::vector<Step> back(count + 1);
    best[0] = 0;
    const auto offer = [&](std::size_t end, std::size_t start, int id, float score) {
        if (best[end] < score) {
            best[end] = score;
            back[end] = {id, start};
        }
    };
    // Each scalar's end takes the pieces that end there, longest (earliest start) first, then byte
    // fallback for the scalar before it when no piece is that one scalar: of equal paths the one
    // whose last piece starts first wins.
    int node = SentencePieceTrie::root;
    for (std::size_t end = 1; end <= count; ++end) {
        for (std::size_t offset = offsets[end - 1]; offset < offsets[end]; ++offset) {
            node = pieceTrie_.next(node, static_cast<std::uint8_t>(normalized[offset]));
        }
        bool singleScalarPiece = false;
        for (int piece = pieceTrie_.longestPieceNode(node); piece != SentencePieceTrie::none;
             piece = pieceTrie_.shorterPieceNode(piece)) {
            // A piece that is not whole scalars may match from inside one; it is no candidate.
            const std::size_t start = scalarAt[offsets[end] - pieceTrie_.depth(piece)];
            if (start == insideScalar) {
                continue;
            }
            const int id = pieceTrie_.pieceAt(piece);
            singleScalarPiece = singleScalarPiece || start + 1 == end;
            offer(end, start, id, pieces_[static_cast<std::size_t>(id)].score + best[start]);
        }
        if (!singleScalarPiece) {
            offer(end, end - 1, byteFallback, best[end - 1] + unknownScore_);
        }
    }

    // Backwards from the end; a fallen-back scalar's byte ids go in reversed so the final reversal
    // leaves them in byte order.
    std::vector<int> ids;
    std::vector<int> bytes;
    for (std::size_t position = count; position > 0;) {
        const Step step = back[position];
        if (step.id == byteFallback) {
            bytes.clear();
            appendByteFallback(std::string_view(normalized.data() + offsets[step.start],
                                                offsets[step.start + 1] - offsets[step.start]),
                               bytes);
            ids.insert(ids.end(), bytes.rbegin(), bytes.rend());
        } else {
            ids.push_back(step.id);
        }
        position = step.start;
    }
    std::reverse(ids.begin(), ids.end());
    return ids;
}

void SentencePieceTokenizer::appendByteFallback(std::string_view scalar, std::vector<int>& ids) const {
    const std::size_t before = ids.size();
    for (char byte : scalar) {
        const int id = byteToId_[static_cast<std::uint8_t>(byte)];
        if (id < 0) {
            ids.resize(before);
            return;
        }
        ids.push_back(id);
    }
}

} // namespace sonqua
