#pragma once

#include <cstdint>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace sonqua {

// The piece texts of a vocabulary as a byte trie: a candidate is extended one byte at a time and the
// search stops as soon as no piece starts with it, without building or hashing a substring per
// length. Its size is the pieces' total length, however long one piece is. Immutable once built.
class SentencePieceTrie {
public:
    static constexpr int root = 0;
    static constexpr int none = -1;

    SentencePieceTrie();

    // Makes `id` the piece of `text`, replacing an earlier one of the same text.
    void insert(std::string_view text, int id);

    // The node reached from `node` by `byte`, or none.
    int child(int node, std::uint8_t byte) const;
    // The node reached from `node` by every byte of `text`, or none.
    int walk(int node, std::string_view text) const;
    // The piece that ends at `node`, or none.
    int pieceAt(int node) const { return pieces_[static_cast<std::size_t>(node)]; }

private:
    static std::uint64_t edgeKey(int node, std::uint8_t byte) {
        return (static_cast<std::uint64_t>(node) << 8) | byte;
    }

    // Per node: the piece ending there.
    std::vector<int> pieces_;
    std::unordered_map<std::uint64_t, int> edges_;
};

} // namespace sonqua
