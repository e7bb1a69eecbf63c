#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sonqua {

// The piece texts of a vocabulary as a byte trie: a candidate is extended one byte at a time and the
// search stops as soon as no piece starts with it, without building or hashing a substring per
// length. Its size is the pieces' total length, however long one piece is.
//
// Once linked, it also finds every piece that ends at a place of a text in one pass over the text
// (Aho-Corasick): each node knows the longest proper suffix of its text that is a node too, so a text
// is read byte by byte without going back, however long a piece its run of characters begins.
// Immutable once linked.
class SentencePieceTrie {
public:
    static constexpr int root = 0;
    static constexpr int none = -1;

    SentencePieceTrie();

    // Makes `id` the piece of `text`, replacing an earlier one of the same text. Not after linkSuffixes.
    void insert(std::string_view text, int id);
    // Links every node to its longest suffix node and to the longest piece among its suffixes. Once,
    // after the last insert.
    void linkSuffixes();

    // The node reached from `node` by `byte`, or none.
    int child(int node, std::uint8_t byte) const;
    // The node reached from `node` by every byte of `text`, or none.
    int walk(int node, std::string_view text) const;
    // The piece that ends at `node`, or none.
    int pieceAt(int node) const { return pieces_[static_cast<std::size_t>(node)]; }
    // The length of `node`'s text in bytes.
    std::size_t depth(int node) const { return depths_[static_cast<std::size_t>(node)]; }

    // Linked only: the node of the longest suffix of (`node`'s text and `byte`) that is a node; the
    // root when none is.
    int next(int node, std::uint8_t byte) const;
    // Linked only: the longest non-empty piece that is `node`'s text or a suffix of it, or none.
    int longestPieceNode(int node) const;
    // Linked only: the longest non-empty piece that is a proper suffix of `piece`'s text, or none.
    int shorterPieceNode(int piece) const { return shorterPieces_[static_cast<std::size_t>(piece)]; }

private:
    static std::uint64_t edgeKey(int node, std::uint8_t byte) {
        return (static_cast<std::uint64_t>(node) << 8) | byte;
    }

    // Per node: the piece ending there, the node it was reached from, by which byte, at which depth.
    std::vector<int> pieces_;
    std::vector<int> parents_;
    std::vector<std::uint8_t> bytes_;
    std::vector<std::size_t> depths_;
    std::unordered_map<std::uint64_t, int> edges_;
    // Per node, once linked: its longest proper suffix node, and the longest piece among its proper
    // suffixes.
    std::vector<int> suffixes_;
    std::vector<int> shorterPieces_;
};

} // namespace sonqua
