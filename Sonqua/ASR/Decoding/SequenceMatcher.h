#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonqua {

// One run of matched elements of two sequences.
struct SequenceMatch {
    std::int64_t leftStartIndex = 0;
    std::int64_t rightStartIndex = 0;
    std::int64_t length = 0;

    friend bool operator==(const SequenceMatch&, const SequenceMatch&) = default;
};

// Sequence alignment used where overlapping decodes of the same audio are joined.
struct SequenceMatcher {
    SequenceMatcher() = delete;

    // The matched pairs of one longest common subsequence under `matcher(left, right)`, in
    // increasing order of both positions, each of length 1. On the walk back a tie between the
    // two neighbouring cells steps back along `right`. Time and memory grow with the product of
    // the lengths, so callers pass seam regions, not whole transcripts. An empty list matches nothing.
    template <class Element, class Matcher>
    static std::vector<SequenceMatch> findLongestCommonSubsequence(std::span<const Element> left,
                                                                   std::span<const Element> right,
                                                                   Matcher&& matcher) {
        const std::size_t m = left.size();
        const std::size_t n = right.size();
        if (m == 0 || n == 0) {
            return {};
        }
        const std::size_t width = n + 1;
        std::vector<std::int64_t> lengths((m + 1) * width, 0);
        const auto cell = [&](std::size_t i, std::size_t j) -> std::int64_t& {
            return lengths[i * width + j];
        };
        for (std::size_t i = 1; i <= m; ++i) {
            for (std::size_t j = 1; j <= n; ++j) {
                if (matcher(left[i - 1], right[j - 1])) {
                    cell(i, j) = cell(i - 1, j - 1) + 1;
                } else {
                    cell(i, j) = cell(i - 1, j) > cell(i, j - 1) ? cell(i - 1, j) : cell(i, j - 1);
                }
            }
        }
        std::vector<SequenceMatch> matches;
        matches.reserve(static_cast<std::size_t>(cell(m, n)));
        std::size_t i = m;
        std::size_t j = n;
        while (i > 0 && j > 0) {
            if (matcher(left[i - 1], right[j - 1])) {
                matches.push_back({static_cast<std::int64_t>(i - 1), static_cast<std::int64_t>(j - 1), 1});
                --i;
                --j;
            } else if (cell(i, j - 1) < cell(i - 1, j)) {
                --i;
            } else {
                --j;
            }
        }
        return {matches.rbegin(), matches.rend()};
    }
};

} // namespace sonqua
