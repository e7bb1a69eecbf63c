/*
 * Builds a byte trie whose nodes are indices into parallel vectors, with the edges in one hash map
 * keyed by parent node and byte. insert adds nodes, then linkSuffixes fills the two suffix tables
 * that next and longestPieceNode read, while child and walk need only the edges.
 */
#include "Sonqua/Shared/SentencePiece/SentencePieceTrie.h"

#include <algorithm>

namespace sonqua {

SentencePieceTrie::SentencePieceTrie() : pieces_{none}, parents_{none}, bytes_{0}, depths_{0} {}

void SentencePieceTrie::insert(std::string_view text, int id) {
    int node = root;
    for (char byte : text) {
        const auto key = static_cast<std::uint8_t>(byte);
        // The next free index becomes the new node's number, so the four vectors below must grow
        // together.
        const auto [edge, added] = edges_.try_emplace(edgeKey(node, key), static_cast<int>(pieces_.size()));
        if (added) {
            pieces_.push_back(none);
            parents_.push_back(node);
            bytes_.push_back(key);
            depths_.push_back(depths_[static_cast<std::size_t>(node)] + 1);
        }
        node = edge->second;
    }
    // Empty text lands on the root, which longestPieceNode skips.
    pieces_[static_cast<std::size_t>(node)] = id;
}

void SentencePieceTrie::linkSuffixes() {
    const std::size_t count = pieces_.size();
    // Shallower nodes first: a node's suffix link is found through its parent's, which is shorter.
    std::vector<int> order(count);
    for (std::size_t node = 0; node < count; ++node) {
        order[node] = static_cast<int>(node);
    }
    std::ranges::stable_sort(order, [this](int first, int second) { return depth(first) < depth(second); });
    suffixes_.assign(count, root);
    shorterPieces_.assign(count, none);
    for (const int node : order) {
        // These keep the root as suffix. The lookup below would link a depth 1 node to itself, and
        // next could then loop forever.
        if (depth(node) <= 1) {
            continue;
        }
        const auto index = static_cast<std::size_t>(node);
        // With pieces "ab" and "b", node "ab" starts from the suffix of "a", the root, and follows
        // 'b' to node "b", which also becomes its shorter piece.
        const int suffix = next(suffixes_[static_cast<std::size_t>(parents_[index])], bytes_[index]);
        suffixes_[index] = suffix;
        shorterPieces_[index] = longestPieceNode(suffix);
    }
}

int SentencePieceTrie::child(int node, std::uint8_t byte) const {
    const auto found = edges_.find(edgeKey(node, byte));
    return found == edges_.end() ? none : found->second;
}

int SentencePieceTrie::walk(int node, std::string_view text) const {
    for (char byte : text) {
        if (node == none) {
            return none;
        }
        node = child(node, static_cast<std::uint8_t>(byte));
    }
    return node;
}

int SentencePieceTrie::next(int node, std::uint8_t byte) const {
    while (true) {
        if (const int found = child(node, byte); found != none) {
            return found;
        }
        if (node == root) {
            return root;
        }
        // Each suffix is shorter, so the loop reaches the root at the latest.
        node = suffixes_[static_cast<std::size_t>(node)];
    }
}

int SentencePieceTrie::longestPieceNode(int node) const {
    if (node == root) {
        return none;
    }
    return pieceAt(node) != none ? node : shorterPieces_[static_cast<std::size_t>(node)];
}

} // namespace sonqua
