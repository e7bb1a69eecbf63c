/*
 * Finds the vocabulary terms that a transcript word, alone or with up to three following words,
 * may stand for. Neighbours are tried both run together, for a term the recognizer split, and as a
 * spaced phrase. Without a BK-tree every term is scored directly; with one, the tree narrows the
 * terms by edit distance before the same similarity scoring. Both ways collect into one list,
 * sorted best first, in which a term can appear several times with different span lengths.
 */
#include "Sonqua/Vocabulary/CandidateSearch.h"

#include <algorithm>
#include <cmath>

#include "Platform/Text/Graphemes.h"
#include "Sonqua/Vocabulary/BKTree.h"
#include "Sonqua/Vocabulary/CustomVocabularyContext.h"
#include "Sonqua/Vocabulary/RescorerText.h"

namespace sonqua {

namespace {

// How much a concatenation is trusted: the square root of the shorter length over the longer.
float candidateLengthFactor(std::string_view a, std::string_view b) {
    // Lengths 4 and 9 give sqrt(4 / 9), about 0.67, and equal lengths give 1. Two empty texts also
    // give 1, which avoids dividing by zero.
    const auto lengthA = static_cast<float>(platform::graphemeCount(a));
    const auto lengthB = static_cast<float>(platform::graphemeCount(b));
    const float longer = std::max(lengthA, lengthB);
    return longer == 0 ? 1.0f : std::sqrt(std::min(lengthA, lengthB) / longer);
}

// Runs of spaces give no empty pieces, so the number of pieces tells whether a term is one word or
// several.
std::vector<std::string> candidatePieces(const std::string& text) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        if (end > start) {
            pieces.push_back(text.substr(start, end - start));
        }
        start = end + 1;
    }
    return pieces;
}

} // namespace

// Only pointers are kept, so the vocabulary and the tree must outlive this object. A null tree
// selects the direct scan.
CandidateSearch::CandidateSearch(const CustomVocabularyContext& vocabulary, const BKTree* bkTree,
                                 int bkTreeMaxDistance)
    : vocabulary_(&vocabulary), bkTree_(bkTree), bkTreeMaxDistance_(bkTreeMaxDistance) {}

int CandidateSearch::bkSearchRadius(std::size_t length, float tolerance, int cap) {
    // Lengths below 4 count as 3, so that very short words keep some radius. With tolerance 0.5
    // and cap 3, length 2 gives 1 (1.5 cut off), and length 8 gives 4, capped to 3.
    const float scale = length < 4 ? 3.0f : static_cast<float>(length);
    return std::min(static_cast<int>(tolerance * scale), cap);
}

std::vector<CandidateMatch>
CandidateSearch::findCandidateTermsForWord(const std::string& normalizedWord,
                                           const std::vector<std::string>& adjacentNormalized,
                                           float minSimilarity, std::optional<float> searchFloor) const {
    std::vector<CandidateMatch> matches;
    if (normalizedWord.empty()) {
        return matches;
    }
    // At most three neighbours are used, so a spaced phrase has up to four words, while the
    // run-together forms stop at three.
    const std::size_t following = std::min<std::size_t>(adjacentNormalized.size(), 3);
    const bool hasFirst = following >= 1 && !adjacentNormalized[0].empty();
    const bool hasTwo = following >= 2 && hasFirst && !adjacentNormalized[1].empty();
    const auto thresholdOf = [&](const CustomVocabularyTerm& term) {
        // A term's own minimum takes precedence over the caller's, whether it is higher or lower.
        return term.minSimilarity().value_or(minSimilarity);
    };
    // Joined without a space: "key" and "board" give "keyboard". An empty neighbour leaves the
    // compound empty, and the flags keep it from being compared.
    const std::string two = hasFirst ? normalizedWord + adjacentNormalized[0] : std::string();
    const std::string three = hasTwo ? two + adjacentNormalized[1] : std::string();
    // The caller must keep extra at or below following, because the neighbours are indexed
    // unchecked.
    const auto phraseOf = [&](std::size_t extra) {
        std::string phrase = normalizedWord;
        for (std::size_t i = 0; i < extra; ++i) {
            phrase += ' ' + adjacentNormalized[i];
        }
        return phrase;
    };

    if (bkTree_ == nullptr) {
        // The word and its compounds are prepared once for all the terms.
        const StringUtils::CanonicalText wordText = RescorerText::similarityText(normalizedWord);
        const StringUtils::CanonicalText twoText = RescorerText::similarityText(two);
        const StringUtils::CanonicalText threeText = RescorerText::similarityText(three);
        for (const CustomVocabularyTerm& term : vocabulary_->terms) {
            const std::string n = RescorerText::normalizeForSimilarity(term.text());
            if (n.empty()) {
                continue;
            }
            const float threshold = thresholdOf(term);
            // A one-word term is compared with the word and its compounds; a term of several words
            // only with spaced phrases, so here it never matches a single word.
            if (candidatePieces(n).size() == 1) {
                const StringUtils::CanonicalText termText = RescorerText::similarityText(n);
                if (const float similarity = RescorerText::stringSimilarity(wordText, termText);
                    similarity >= threshold) {
                    matches.push_back({.term = term, .similarity = similarity, .spanLength = 1});
                }
                if (hasFirst) {
                    // The length factor lowers the score of a compound whose length differs from
                    // the term's, so that swallowing a neighbour has a cost.
                    if (const float similarity =
                            RescorerText::stringSimilarity(twoText, termText) * candidateLengthFactor(two, n);
                        similarity >= threshold) {
                        matches.push_back({.term = term, .similarity = similarity, .spanLength = 2});
                    }
                }
                // Three fragments that make fewer than 6 characters together are not tried; the
                // tree branch has the same limit, written as more than 5.
                if (hasTwo && platform::graphemeCount(three) >= 6) {
                    if (const float similarity = RescorerText::stringSimilarity(threeText, termText) *
                                                 candidateLengthFactor(three, n);
                        similarity >= threshold) {
                        matches.push_back({.term = term, .similarity = similarity, .spanLength = 3});
                    }
                }
            } else {
                for (std::size_t i = 1; i <= following; ++i) {
                    if (const float similarity = RescorerText::stringSimilarity(phraseOf(i), n);
                        similarity >= threshold) {
                        matches.push_back(
                            {.term = term, .similarity = similarity, .spanLength = static_cast<int>(i) + 1});
                    }
                }
            }
        }
    } else {
        // searchFloor can only widen the search: with minSimilarity 0.75 and a floor of 0.5 the
        // tolerance is 0.5, while a floor of 0.9 changes nothing. Hits must still reach their
        // term's own threshold, so a wider radius mainly serves terms whose own minimum is lower.
        const float floor = std::min(minSimilarity, searchFloor.value_or(minSimilarity));
        const float tolerance = 1.0f - floor;
        const auto searchFor = [&](const std::string& query, int radius, int span, bool lengthFactor) {
            for (const BKTree::SearchResult& result : bkTree_->search(query, radius)) {
                // The tree selects by distance alone, so each hit is scored again on the
                // similarity scale that the thresholds use.
                float similarity = RescorerText::stringSimilarity(query, result.normalizedText);
                if (lengthFactor) {
                    similarity *= candidateLengthFactor(query, result.normalizedText);
                }
                if (similarity >= thresholdOf(result.term)) {
                    matches.push_back({.term = result.term, .similarity = similarity, .spanLength = span});
                }
            }
        };
        searchFor(normalizedWord,
                  bkSearchRadius(platform::graphemeCount(normalizedWord), tolerance, bkTreeMaxDistance_), 1,
                  false);
        if (hasFirst) {
            searchFor(two, bkSearchRadius(platform::graphemeCount(two), tolerance, bkTreeMaxDistance_), 2,
                      true);
        }
        if (hasTwo && platform::graphemeCount(three) > 5) {
            // Same value as bkSearchRadius would give, since its special case for lengths below 4
            // cannot occur here.
            const int radius =
                std::min(static_cast<int>(tolerance * static_cast<float>(platform::graphemeCount(three))),
                         bkTreeMaxDistance_);
            searchFor(three, radius, 3, true);
        }
        // Here i is the number of words in the phrase, hence i - 1 neighbours. Phrases may lie one
        // edit further away than single words: with a maximum distance of 2 and tolerance 0.5, a
        // phrase of 10 characters gets min(5, 3) = 3.
        for (std::size_t i = 2; i <= following + 1; ++i) {
            const std::string phrase = phraseOf(i - 1);
            searchFor(phrase,
                      bkSearchRadius(platform::graphemeCount(phrase), tolerance, bkTreeMaxDistance_ + 1),
                      static_cast<int>(i), false);
        }
    }
    // At equal similarity the match covering more words comes first; remaining ties keep the order
    // in which they were found.
    std::ranges::stable_sort(matches, [](const CandidateMatch& a, const CandidateMatch& b) {
        if (a.similarity != b.similarity) {
            return a.similarity > b.similarity;
        }
        return a.spanLength > b.spanLength;
    });
    return matches;
}

} // namespace sonqua
