#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "Sonqua/Vocabulary/CustomVocabularyTerm.h"

namespace sonqua {

class BKTree;
struct CustomVocabularyContext;

// A term the candidate search found for a word.
struct CandidateMatch {
    CustomVocabularyTerm term;
    float similarity = 0;
    // Transcript words covered from the queried word on: 1, 2 or 3 (or up to 4 for a phrase).
    int spanLength = 1;

    friend bool operator==(const CandidateMatch&, const CandidateMatch&) = default;
};

// The terms a word of the transcript may stand for, found by scanning the vocabulary or, with a
// BK-tree, by searching within an edit distance. A view of its rescorer's parts, valid while that
// lives.
class CandidateSearch {
public:
    // Without a tree the whole vocabulary is scanned.
    CandidateSearch(const CustomVocabularyContext& vocabulary, const BKTree* bkTree, int bkTreeMaxDistance);

    // The terms a normalized word (with up to three words after it) may stand for, best first.
    std::vector<CandidateMatch> findCandidateTermsForWord(const std::string& normalizedWord,
                                                          const std::vector<std::string>& adjacentNormalized,
                                                          float minSimilarity,
                                                          std::optional<float> searchFloor) const;
    // The BK-tree search radius for a query of `length` characters: the tolerance times 3 below 4
    // characters, times the length otherwise, truncated and capped.
    static int bkSearchRadius(std::size_t length, float tolerance, int cap);

private:
    const CustomVocabularyContext* vocabulary_;
    const BKTree* bkTree_;
    int bkTreeMaxDistance_;
};

} // namespace sonqua
