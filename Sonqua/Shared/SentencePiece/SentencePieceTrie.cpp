#include "Sonqua/Shared/SentencePiece/SentencePieceTrie.h"

namespace sonqua {

SentencePieceTrie::SentencePieceTrie() : pieces_{none} {}

void SentencePieceTrie::insert(std::string_view text, int id) {
    int node = root;
    for (char byte : text) {
        const auto [edge, added] = edges_.try_emplace(edgeKey(node, static_cast<std::uint8_t>(byte)),
                                                      static_cast<int>(pieces_.size()));
        if (added) {
            pieces_.push_back(none);
        }
        node = edge->second;
    }
    pieces_[static_cast<std::size_t>(node)] = id;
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

} // namespace sonqua
