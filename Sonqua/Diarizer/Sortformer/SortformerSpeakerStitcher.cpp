/*
 * Matches the speaker slots of a new window to the global ones by comparing both sets of
 * probabilities over the same frames. alignment sums the products of every global and window slot
 * pair into a square matrix, StitchSearch tries every pairing for the highest total, and the
 * winner is inverted into a window-to-global mapping.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerSpeakerStitcher.h"

#include <algorithm>
#include <limits>
#include <numeric>
#include <utility>

namespace sonqua {

namespace {

// Visits all slots! orderings, 24 for four speakers. Both vectors must start as a full
// permutation.
struct StitchSearch {
    const std::vector<float>& scores;
    std::size_t slots;
    std::vector<int> permutation;
    std::vector<int> best;
    float bestScore = std::numeric_limits<float>::lowest();

    // p[g] is the window slot given to global slot g.
    void visit(std::size_t depth) {
        if (depth == slots) {
            float score = 0;
            for (std::size_t g = 0; g < slots; ++g) {
                score += scores[g * slots + static_cast<std::size_t>(permutation[g])];
            }
            // The strict comparison keeps the first of equal totals. The identity is visited
            // first, so it wins when nothing overlaps.
            if (score > bestScore) {
                bestScore = score;
                best = permutation;
            }
            return;
        }
        for (std::size_t i = 0; depth + i < slots; ++i) {
            std::swap(permutation[depth], permutation[depth + i]);
            visit(depth + 1);
            // Undoes the swap so that the next candidate starts from the same order.
            std::swap(permutation[depth], permutation[depth + i]);
        }
    }
};

} // namespace

std::vector<int> SortformerSpeakerStitcher::alignment(std::span<const float> global,
                                                      std::span<const float> window, int frames,
                                                      int numSpeakers) {
    std::vector<int> identity(static_cast<std::size_t>(std::max(numSpeakers, 0)));
    std::iota(identity.begin(), identity.end(), 0);
    if (frames <= 0 || numSpeakers <= 0) {
        return identity;
    }
    const auto slots = static_cast<std::size_t>(numSpeakers);
    const std::size_t values = static_cast<std::size_t>(frames) * slots;
    // Too few values for the stated frames also give the identity, before anything is read.
    if (global.size() < values || window.size() < values) {
        return identity;
    }
    std::vector<float> scores(slots * slots, 0.0f);
    for (std::size_t f = 0; f < static_cast<std::size_t>(frames); ++f) {
        for (std::size_t g = 0; g < slots; ++g) {
            const float a = global[f * slots + g];
            if (a == 0.0f) {
                continue;
            }
            for (std::size_t w = 0; w < slots; ++w) {
                scores[g * slots + w] += a * window[f * slots + w];
            }
        }
    }
    StitchSearch search{scores, slots, identity, identity};
    search.visit(0);
    std::vector<int> mapping(slots, 0);
    for (std::size_t g = 0; g < slots; ++g) {
        // Inverts the result: best {2, 0, 1} becomes mapping {1, 2, 0}, so window slot 2 goes to
        // global slot 0.
        mapping[static_cast<std::size_t>(search.best[g])] = static_cast<int>(g);
    }
    return mapping;
}

} // namespace sonqua
