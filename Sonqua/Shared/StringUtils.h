#pragma once

#include <algorithm>
#include <concepts>
#include <numeric>
#include <ranges>
#include <string_view>
#include <utility>
#include <vector>

namespace sonqua {

// Edit distances with unit costs for insertion, deletion and substitution and no
// transposition step ("ab" to "ba" is 2).
struct StringUtils {
    StringUtils() = delete;

    // Compares user-perceived characters (grapheme clusters) under canonical
    // equivalence, so "é" precomposed and "e" + U+0301 are one equal character.
    static int levenshteinDistance(std::string_view first, std::string_view second);

    // Any two random-access sequences whose elements compare with ==. Text goes to
    // the overload above, never byte by byte.
    template <std::ranges::random_access_range First, std::ranges::random_access_range Second>
    requires(
        !std::convertible_to<const First&, std::string_view> &&
        !std::convertible_to<const Second&, std::string_view> &&
        std::equality_comparable_with<
            std::ranges::range_reference_t<const First>,
            std::ranges::range_reference_t<const Second>>) static int levenshteinDistance(const First& first,
                                                                                          const Second&
                                                                                              second) {
        const auto m = static_cast<int>(std::ranges::size(first));
        const auto n = static_cast<int>(std::ranges::size(second));
        if (m == 0) {
            return n;
        }
        if (n == 0) {
            return m;
        }
        // Two rows of the usual (m+1) × (n+1) table suffice for its last cell.
        std::vector<int> previous(static_cast<std::size_t>(n) + 1);
        std::vector<int> current(previous.size());
        std::iota(previous.begin(), previous.end(), 0);
        const auto a = std::ranges::begin(first);
        const auto b = std::ranges::begin(second);
        for (int i = 1; i <= m; ++i) {
            current[0] = i;
            for (int j = 1; j <= n; ++j) {
                const int substitution = a[i - 1] == b[j - 1] ? 0 : 1;
                current[j] = std::min({previous[j] + 1, current[j - 1] + 1, previous[j - 1] + substitution});
            }
            std::swap(previous, current);
        }
        return previous[n];
    }
};

} // namespace sonqua
