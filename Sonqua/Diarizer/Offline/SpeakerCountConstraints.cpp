/*
 * Turns an optional exact count and optional bounds into a usable range of speaker counts, capped
 * by how many embeddings there are, and logs the outcome.
 */
#include "Sonqua/Diarizer/Offline/SpeakerCountConstraints.h"

#include <algorithm>
#include <string>

#include "Sonqua/Shared/AppLogger.h"

namespace sonqua {
namespace {

const AppLogger& constraintsLogger() {
    static const AppLogger shared("SpeakerCountConstraints");
    return shared;
}

} // namespace

SpeakerCountConstraints SpeakerCountConstraints::resolve(int numEmbeddings, std::optional<int> numSpeakers,
                                                         std::optional<int> minSpeakers,
                                                         std::optional<int> maxSpeakers) {
    const int wantedLow = numSpeakers ? *numSpeakers : minSpeakers.value_or(1);
    const int wantedHigh = numSpeakers ? *numSpeakers : maxSpeakers.value_or(numEmbeddings);
    // The outer max keeps each bound at 1 even for zero embeddings, where the range becomes 1 to
    // 1.
    int low = std::max(1, std::min(wantedLow, numEmbeddings));
    const int high = std::max(1, std::min(wantedHigh, numEmbeddings));
    if (std::min(wantedLow, numEmbeddings) > high) {
        constraintsLogger().warning("minSpeakers (" + std::to_string(low) + ") > maxSpeakers (" +
                                    std::to_string(high) + "); clamping minSpeakers to " +
                                    std::to_string(high));
        low = high;
    }
    // Set whenever the bounds meet, not just when the caller gave an exact count: a minimum of 5
    // and a maximum of 3 with 10 embeddings end as 3 to 3, so the exact count is 3.
    const std::optional<int> exact = low == high ? std::optional<int>(low) : std::nullopt;
    constraintsLogger().debug(
        "Resolved constraints: numSpeakers=" + (exact ? std::to_string(*exact) : "nil") +
        ", min=" + std::to_string(low) + ", max=" + std::to_string(high));
    return {exact, low, high};
}

} // namespace sonqua
