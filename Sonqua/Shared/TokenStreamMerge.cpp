/*
 * Finds the longest run of ids shared by the end of one stream and the start of the next, then
 * appends what follows that run. With prefix 1 2 3 4, suffix 3 4 5, a window of 4 and minMatch 2,
 * the run is 3 4 and the result is 1 2 3 4 5.
 */
#include "Sonqua/Shared/TokenStreamMerge.h"

#include <algorithm>

namespace sonqua {

std::vector<int> mergeTokenStreams(const std::vector<int>& prefix, const std::vector<int>& suffix,
                                   std::size_t windowTokens, std::size_t minMatch) {
    if (prefix.empty()) {
        return suffix;
    }
    if (suffix.empty()) {
        return prefix;
    }
    const std::size_t tailCount = std::min(windowTokens, prefix.size());
    const std::size_t headCount = std::min(windowTokens, suffix.size());
    const int* tail = prefix.data() + (prefix.size() - tailCount);
    const int* head = suffix.data();

    // current[j + 1]: length of the common run ending at tail[i] and head[j]; one row of the table is enough.
    std::vector<std::size_t> previous(headCount + 1, 0);
    std::vector<std::size_t> current(headCount + 1, 0);
    std::size_t bestLength = 0;
    std::size_t headEnd = 0;
    for (std::size_t i = 0; i < tailCount; ++i) {
        for (std::size_t j = 0; j < headCount; ++j) {
            current[j + 1] = tail[i] == head[j] ? previous[j] + 1 : 0;
            if (current[j + 1] > bestLength) {
                bestLength = current[j + 1];
                headEnd = j + 1;
            }
        }
        // The older row becomes scratch space: cells 1 onwards are overwritten in the next pass,
        // and cell 0 stays zero.
        std::swap(previous, current);
    }

    std::vector<int> merged = prefix;
    // The prefix is kept whole even when the run ends before its last id.
    const std::size_t skipped = bestLength < minMatch ? 0 : headEnd;
    merged.insert(merged.end(), suffix.begin() + static_cast<std::ptrdiff_t>(skipped), suffix.end());
    return merged;
}

} // namespace sonqua
