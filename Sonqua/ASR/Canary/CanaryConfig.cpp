/*
 * Cuts audio into overlapping windows; zero samples still give one empty window.
 */
#include "Sonqua/ASR/Canary/CanaryConfig.h"

#include <algorithm>

namespace sonqua {

std::vector<std::pair<std::size_t, std::size_t>> CanaryConfig::windows(std::size_t samples) {
    std::vector<std::pair<std::size_t, std::size_t>> ranges;
    std::size_t start = 0;
    while (true) {
        ranges.emplace_back(start, std::min(samples, start + maxSamples));
        if (start + maxSamples >= samples) {
            return ranges;
        }
        // Steps by 192000, so 400000 samples give [0, 240000) and [192000, 400000).
        start += maxSamples - chunkOverlapSamples;
    }
}

} // namespace sonqua
