/*
 * Solves assignment problems by adding one row at a time along a shortest augmenting path, with
 * row and column potentials carried over from row to row. The real-valued variant reduces to the
 * integer one: it replaces non-finite scores, turns each score into its scaled shortfall from the
 * best, pads the matrix to a square, and translates padding columns back to −1.
 */
#include "Sonqua/Diarizer/Speakers/HungarianAssignment.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace sonqua {
namespace {

// Stands for a column not reached yet. Staying well below the 64-bit limit leaves room to add and
// subtract potentials without overflow.
constexpr std::int64_t unreachableCost = (std::int64_t{1} << 61) - 1;
// Scores become integer costs in millionths.
constexpr double costScale = 1'000'000;

} // namespace

std::vector<int> HungarianAssignment::solve(std::span<const std::int64_t> costSquare, std::size_t n) {
    std::size_t cells = 0;
    // Columns are returned as int, so n has to fit one; the multiplication is checked so that a
    // wrapped product cannot match the span's size.
    if (n > static_cast<std::size_t>(std::numeric_limits<int>::max()) ||
        __builtin_mul_overflow(n, n, &cells) || costSquare.size() != cells) {
        throw std::invalid_argument("costSquare must hold n × n costs, got " +
                                    std::to_string(costSquare.size()) + " for n = " + std::to_string(n));
    }
    if (n == 0) {
        return {};
    }
    // 1-based rows and columns; index 0 is the sentinel the augmenting paths start from.
    std::vector<std::int64_t> u(n + 1, 0);
    // Potentials: the reduced cost, cost − u[row] − v[column], stays at 0 or more for the rows
    // placed so far and is exactly 0 on matched pairs.
    std::vector<std::int64_t> v(n + 1, 0);
    // p[j] is the row matched to column j, 0 while the column is free; way[j] is the column from
    // which j was reached on the current path.
    std::vector<std::size_t> p(n + 1, 0);
    std::vector<std::size_t> way(n + 1, 0);
    std::vector<std::int64_t> minv(n + 1);
    std::vector<char> used(n + 1);
    for (std::size_t i = 1; i <= n; ++i) {
        // The new row sits on sentinel column 0, and the search grows from there until it reaches
        // a free column.
        p[0] = i;
        std::size_t j0 = 0;
        std::fill(minv.begin(), minv.end(), unreachableCost);
        std::fill(used.begin(), used.end(), 0);
        do {
            used[j0] = 1;
            const std::size_t i0 = p[j0];
            const std::int64_t* row = costSquare.data() + (i0 - 1) * n;
            std::int64_t delta = unreachableCost;
            std::size_t j1 = 0;
            for (std::size_t j = 1; j <= n; ++j) {
                if (used[j]) {
                    continue;
                }
                const std::int64_t cur = row[j - 1] - u[i0] - v[j];
                // Strict comparisons over ascending columns keep the earlier column on equal
                // costs.
                if (cur < minv[j]) {
                    minv[j] = cur;
                    way[j] = j0;
                }
                if (minv[j] < delta) {
                    delta = minv[j];
                    j1 = j;
                }
            }
            // Shifting by delta keeps matched pairs at reduced cost 0 and brings the edge to j1
            // down to 0, so the path can continue through it.
            for (std::size_t j = 0; j <= n; ++j) {
                if (used[j]) {
                    u[p[j]] += delta;
                    v[j] -= delta;
                } else {
                    minv[j] -= delta;
                }
            }
            j0 = j1;
        } while (p[j0] != 0);
        // Walks the path back to the sentinel, moving each row one column along. For costs {1, 2}
        // and {1, 4}, row 1 first takes column 1; row 2 then pushes it to column 2, for a total of
        // 3 instead of 5.
        do {
            const std::size_t j1 = way[j0];
            p[j0] = p[j1];
            j0 = j1;
        } while (j0 != 0);
    }
    std::vector<int> assignment(n, -1);
    for (std::size_t j = 1; j <= n; ++j) {
        if (p[j] != 0) {
            assignment[p[j] - 1] = static_cast<int>(j - 1);
        }
    }
    return assignment;
}

std::vector<int> HungarianAssignment::maxScoreAssignment(const std::vector<std::vector<double>>& scores) {
    if (scores.empty()) {
        return {};
    }
    const std::size_t rows = scores.size();
    const std::size_t cols = scores.front().size();
    for (std::size_t r = 0; r < rows; ++r) {
        if (scores[r].size() != cols) {
            throw std::invalid_argument("scores must be rectangular: row " + std::to_string(r) + " has " +
                                        std::to_string(scores[r].size()) + " columns, row 0 has " +
                                        std::to_string(cols));
        }
    }
    if (cols == 0) {
        return std::vector<int>(rows, -1);
    }
    double maxScore = -std::numeric_limits<double>::infinity();
    double minScore = std::numeric_limits<double>::infinity();
    for (const std::vector<double>& row : scores) {
        for (const double score : row) {
            if (std::isfinite(score)) {
                maxScore = std::max(maxScore, score);
                minScore = std::min(minScore, score);
            }
        }
    }
    const bool anyFinite = std::isfinite(maxScore);
    // One below the smallest finite score, so a non-finite entry ranks last. For {0.9, NaN} and
    // {0.4, 0.7} the fallback is −0.6, and the costs are {0, 1500000} and {500000, 200000}.
    const double fallback = anyFinite ? minScore - 1 : -1;
    if (!anyFinite) {
        maxScore = 0;
    }
    // The widest gap is from the largest score to the fallback; every cost fits when that one does.
    const double widest = std::round((maxScore - fallback) * costScale);
    // The negated test also catches a gap that overflowed to infinity.
    if (!(widest < static_cast<double>(unreachableCost))) {
        throw std::invalid_argument("scores are spread too far apart to scale to integer costs");
    }
    const std::size_t size = std::max(rows, cols);
    // Every full assignment uses the same number of zero-cost padding cells, so they do not sway
    // the choice among real pairs.
    std::vector<std::int64_t> cost(size * size, 0);
    for (std::size_t r = 0; r < rows; ++r) {
        for (std::size_t c = 0; c < cols; ++c) {
            const double score = std::isfinite(scores[r][c]) ? scores[r][c] : fallback;
            cost[r * size + c] = static_cast<std::int64_t>(std::round((maxScore - score) * costScale));
        }
    }
    const std::vector<int> assignment = solve(cost, size);
    std::vector<int> result(rows);
    for (std::size_t r = 0; r < rows; ++r) {
        // A column past the real ones is padding. A row can still be given a column whose score
        // was not finite, so a caller to whom that matters has to check the score.
        result[r] = static_cast<std::size_t>(assignment[r]) < cols ? assignment[r] : -1;
    }
    return result;
}

} // namespace sonqua
