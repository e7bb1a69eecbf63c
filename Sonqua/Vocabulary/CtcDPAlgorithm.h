#pragma once

#include <span>
#include <variant>
#include <vector>

namespace sonqua {

// Finds where a keyword, a list of CTC token ids, is spoken in a matrix of per-frame CTC
// log-probabilities, and how well: a best-path search over the keyword's CTC states in which the
// keyword may start at any frame without cost. One pass gives, for every frame and keyword
// prefix, the best score of a path ending there, where it started and where its last token was
// seen. The id −1 is a wildcard that matches any frame at no cost.
//
// Scores are single-precision natural logs; −3.4028235e38 (the lowest finite float) marks a path
// that does not exist. Frame rows may differ in length: a token id outside a row scores that
// lowest value, a blank id outside it scores 0.
struct CtcDPAlgorithm {
    CtcDPAlgorithm() = delete;

    using Matrix = std::vector<std::vector<float>>;

    struct Token {
        int id = 0;
        friend bool operator==(const Token&, const Token&) = default;
    };
    struct Blank {
        friend bool operator==(const Blank&, const Blank&) = default;
    };
    struct Wildcard {
        friend bool operator==(const Wildcard&, const Wildcard&) = default;
    };
    using ExpandedSymbol = std::variant<Token, Blank, Wildcard>;

    // Rows t = 0 … T (after the first t frames), columns i = 0 … n (the first i keyword positions
    // matched).
    struct DPTables {
        // Best log-score of a path matching positions 1 … i that ends at row t; column 0 is 0.
        Matrix dp;
        // The frame at which that path entered position 1; 0 where there is no path.
        std::vector<std::vector<int>> backtrack;
        // One past the last frame the path spent on a keyword position; 0 where there is no path.
        std::vector<std::vector<int>> lastMatch;
    };

    struct Occurrence {
        // Mean log-probability per real (non-wildcard) token.
        float score = 0;
        int startFrame = 0;
        // One past the last frame on a keyword token.
        int endFrame = 0;

        friend bool operator==(const Occurrence&, const Occurrence&) = default;
    };

    static constexpr float lowestScore = -3.4028235e38f;

    static DPTables fillDPTable(std::span<const std::vector<float>> logProbs,
                                const std::vector<int>& keywordTokens, int blankId);
    // The occurrences whose normalised score reaches `minScore`: each row that is a strict local
    // peak (the last of a run of equal scores), or else the best row alone. With `mergeOverlap`
    // they are sorted by start frame and overlapping ones are merged.
    static std::vector<Occurrence> ctcWordSpotMultiple(const Matrix& logProbs,
                                                       const std::vector<int>& keywordTokens, float minScore,
                                                       bool mergeOverlap, int blankId);
    // Sorted by start frame (stably); an occurrence that starts at or before the end of the one
    // kept before it joins that one, which keeps the larger score, the start of the better-scoring
    // one (the earlier on a tie) and the later end.
    static std::vector<Occurrence> mergeOverlaps(std::vector<Occurrence> occurrences);
    static int nonWildcardCount(const std::vector<int>& keywordTokens);
    // blank, s1, blank, s2, …, sn, blank.
    static std::vector<ExpandedSymbol> buildExpandedSequence(const std::vector<int>& keywordTokens);
};

} // namespace sonqua
