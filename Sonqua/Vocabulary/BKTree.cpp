/*
 * Builds a tree of vocabulary terms linked by edit distance and searches it for texts close to a
 * query. Terms are lower-cased once at construction; a search lower-cases the query, walks the
 * tree with an explicit stack and skips subtrees by the triangle inequality. Both sides must use
 * the same distance function, since the pruning compares stored edges with newly computed
 * distances.
 */
#include "Sonqua/Vocabulary/BKTree.h"

#include <algorithm>

#include "Platform/Text/CaseMapping.h"
#include "Sonqua/Shared/StringUtils.h"

namespace sonqua {

BKTree::BKTree(const std::vector<CustomVocabularyTerm>& terms) : termCount_(static_cast<int>(terms.size())) {
    std::vector<std::pair<CustomVocabularyTerm, std::string>> pairs;
    pairs.reserve(terms.size());
    for (const CustomVocabularyTerm& term : terms) {
        pairs.emplace_back(term, term.textLowercased());
    }
    root_ = buildTree(pairs);
}

std::shared_ptr<const BKTree::Node>
BKTree::buildTree(const std::vector<std::pair<CustomVocabularyTerm, std::string>>& pairs) {
    if (pairs.empty()) {
        return nullptr;
    }
    auto node =
        std::make_shared<Node>(Node{.term = pairs.front().first, .normalizedText = pairs.front().second});
    // Grouping by distance and recursing equals inserting one by one, because a group keeps the
    // input order and its first term becomes the child. With "cat", "cut", "cot", "dog", the edge
    // 1 leads to "cut" with "cot" below it, and the edge 3 leads to "dog".
    std::map<int, std::vector<std::pair<CustomVocabularyTerm, std::string>>> groups;
    for (std::size_t i = 1; i < pairs.size(); ++i) {
        groups[StringUtils::levenshteinDistance(pairs[i].second, node->normalizedText)].push_back(pairs[i]);
    }
    for (const auto& [distance, group] : groups) {
        node->children.emplace(distance, buildTree(group));
    }
    return node;
}

std::vector<BKTree::SearchResult> BKTree::search(std::string_view query, int maxDistance) const {
    std::vector<SearchResult> results;
    if (root_ == nullptr) {
        return results;
    }
    const std::string lowered = platform::lowercased(query);
    std::vector<const Node*> stack{root_.get()};
    while (!stack.empty()) {
        const Node* node = stack.back();
        stack.pop_back();
        const int distance = StringUtils::levenshteinDistance(lowered, node->normalizedText);
        if (distance <= maxDistance) {
            results.push_back(
                {.term = node->term, .normalizedText = node->normalizedText, .distance = distance});
        }
        // Only children whose edge lies within the radius around d can hold a key within it.
        for (const auto& [edge, child] : node->children) {
            // At distance 5 with maxDistance 2, the edges 3 to 7 are followed.
            if (edge >= std::max(0, distance - maxDistance) && edge <= distance + maxDistance) {
                stack.push_back(child.get());
            }
        }
    }
    return results;
}

} // namespace sonqua
