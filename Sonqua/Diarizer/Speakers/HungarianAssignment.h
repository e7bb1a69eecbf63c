#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace sonqua {

// The assignment problem: a minimum-cost one-to-one assignment over a square integer cost matrix, and
// a maximum-score assignment over a rectangular matrix of real scores on top of it.
struct HungarianAssignment {
    HungarianAssignment() = delete;

    // The column of each row in a minimum-cost assignment of the row-major n × n `costSquare`
    // (the shortest-augmenting-path method, O(n³)); ties keep the lowest column. Costs and their
    // differences must stay well inside 2^61. Throws std::invalid_argument when the matrix does not
    // hold n × n costs.
    static std::vector<int> solve(std::span<const std::int64_t> costSquare, std::size_t n);
    // The column of each row in an assignment of the largest total score, −1 for a row left without one
    // (more rows than columns). A score that is not finite counts as one below the smallest finite score.
    // Throws std::invalid_argument, before any work, for rows of different lengths and for scores spread
    // too far to scale to integer costs (about 9 × 10^12 apart).
    static std::vector<int> maxScoreAssignment(const std::vector<std::vector<double>>& scores);
};

} // namespace sonqua
