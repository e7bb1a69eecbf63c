#pragma once

#include <algorithm>
#include <array>
#include <concepts>
#include <cstdint>
#include <numeric>
#include <ranges>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace sonqua {

// Edit distances with unit costs for insertion, deletion and substitution and no
// transposition step ("ab" to "ba" is 2).
struct StringUtils {
    StringUtils() = delete;

    // A text split once into user-perceived characters (grapheme clusters) under canonical
    // equivalence, so that comparing it with many others costs no Unicode work per pair.
    class CanonicalText {
    public:
        explicit CanonicalText(std::string_view text);

        // In user-perceived characters.
        std::size_t size() const { return keys_.size(); }

    private:
        friend struct StringUtils;

        // Per character: its code point when it is a single one; otherwise a hash of its canonical
        // decomposition with the top bit set, which only narrows the comparison of the texts below.
        std::vector<std::uint32_t> keys_;
        // Each character's canonical decomposition; kept only when some character has several code
        // points.
        std::vector<std::string> characters_;
    };

    // Compares user-perceived characters (grapheme clusters) under canonical
    // equivalence, so "é" precomposed and "e" + U+0301 are one equal character.
    static int levenshteinDistance(std::string_view first, std::string_view second);
    static int levenshteinDistance(const CanonicalText& first, const CanonicalText& second);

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
        const auto a = std::ranges::begin(first);
        const auto b = std::ranges::begin(second);
        return distance(static_cast<int>(std::ranges::size(first)),
                        static_cast<int>(std::ranges::size(second)),
                        [&](int i, int j) { return a[i] == b[j]; });
    }

private:
    // The distance between sequences of lengths m and n whose elements i and j are equal when
    // `same(i, j)`.
    template <typename Same> static int distance(int m, int n, const Same& same) {
        if (m == 0) {
            return n;
        }
        if (n == 0) {
            return m;
        }
        // One row of the usual (m+1) × (n+1) table suffices for its last cell; short texts keep it on
        // the stack.
        constexpr int stackColumns = 64;
        std::array<int, stackColumns + 1> stackRow;
        std::vector<int> heapRow;
        int* row = stackRow.data();
        if (n > stackColumns) {
            heapRow.resize(static_cast<std::size_t>(n) + 1);
            row = heapRow.data();
        }
        std::iota(row, row + n + 1, 0);
        for (int i = 1; i <= m; ++i) {
            int diagonal = row[0];
            row[0] = i;
            for (int j = 1; j <= n; ++j) {
                const int above = row[j];
                row[j] = std::min({above + 1, row[j - 1] + 1, diagonal + (same(i - 1, j - 1) ? 0 : 1)});
                diagonal = above;
            }
        }
        return row[n];
    }
};

} // namespace sonqua
