/*
 * Joins the lowest-ranked adjacent pair of symbols again and again until no pair has a rank or
 * fewer than two symbols remain.
 */
#include "tests/Support/RescanningBpeMerge.h"

#include <cstddef>
#include <optional>

namespace tamsel::testing {

std::vector<std::string> rescanningBpeMerge(std::vector<std::string> symbols,
                                            const sonqua::BpeRankLookup& rankOf) {
    while (symbols.size() >= 2) {
        std::optional<int> bestRank;
        std::size_t bestIndex = 0;
        for (std::size_t index = 0; index + 1 < symbols.size(); ++index) {
            const std::optional<int> rank = rankOf(symbols[index], symbols[index + 1]);
            // Strictly less, so a later pair of equal rank does not displace an earlier one.
            if (rank && (!bestRank || *rank < *bestRank)) {
                bestRank = rank;
                bestIndex = index;
            }
        }
        if (!bestRank) {
            break;
        }
        // With only (a, b) ranked, "a", "b", "c" becomes "ab", "c".
        symbols[bestIndex] += symbols[bestIndex + 1];
        symbols.erase(symbols.begin() + static_cast<std::ptrdiff_t>(bestIndex) + 1);
    }
    return symbols;
}

} // namespace tamsel::testing
