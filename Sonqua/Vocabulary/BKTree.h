#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace sonqua {

// A metric tree over vocabulary terms keyed by their lower-cased texts under the character edit
// distance: finds every key within a distance of a query without comparing against all keys.
class BKTree {
public:
    struct Node {
        CustomVocabularyTerm term;
        // The term's lower-cased text.
        std::string normalizedText;
        // By the edit distance between the child's key and this key; equal keys sit at 0.
        std::map<int, std::shared_ptr<const Node>> children;
    };

    struct SearchResult {
        CustomVocabularyTerm term;
        std::string normalizedText;
        int distance = 0;

        friend bool operator==(const SearchResult&, const SearchResult&) = default;
    };

    // The tree obtained by inserting the terms one by one, in order.
    explicit BKTree(const std::vector<CustomVocabularyTerm>& terms);

    // Every key within `maxDistance` of the lower-cased query, in visiting order.
    std::vector<SearchResult> search(std::string_view query, int maxDistance) const;

    bool isEmpty() const { return root_ == nullptr; }
    int count() const { return termCount_; }

private:
    static std::shared_ptr<const Node>
    buildTree(const std::vector<std::pair<CustomVocabularyTerm, std::string>>& pairs);

    std::shared_ptr<const Node> root_;
    int termCount_ = 0;
};

} // namespace sonqua
