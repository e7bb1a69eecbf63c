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
    constexpr int byteFallback = -1;
    struct Step {
        int id = 0;
        std::size_t start = 0;
    };
    std::vector<float> best(count + 1, -std::numeric_limits<float>::infinity());
    std::vector<Step> back(count + 1);
    best[0] = 0;
    for (std::size_t start = 0; start < count; ++start) {
        bool singleScalarPiece = false;
        const std::size_t longest = std::min(maxPieceLength_, count - start);
        int node = SentencePieceTrie::root;
        for (std::size_t length = 1; length <= longest; ++length) {
            // One more scalar onto the candidate; it ends where no piece goes on.
            node = pieceTrie_.walk(node,
                                   std::string_view(normalized.data() + offsets[start + length - 1],
                                                    offsets[start + length] - offsets[start + length - 1]));
            if (node == SentencePieceTrie::none) {
                break;
            }
            const int id = pieceTrie_.pieceAt(node);
            if (id == SentencePieceTrie::none) {
                continue;
            }
            if (length == 1) {
                singleScalarPiece = true;
            }
            const float score = pieces_[static_cast<std::size_t>(id)].score + best[start];
            if (best[start + length] < score) {
                best[start + length] = score;
                back[start + length] = {id, start};
            }
        }
        if (!singleScalarPiece) {
            const float score = best[start] + unknownScore_;
            if (best[start + 1] < score) {
                best[start + 1] = score;
                back[start + 1] = {byteFallback, start};
            }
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
