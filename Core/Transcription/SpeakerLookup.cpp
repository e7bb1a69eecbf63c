#include "Core/Transcription/SpeakerLookup.h"

#include <algorithm>
#include <cstdlib>

namespace tamsel {

SpeakerLookup::SpeakerLookup(const std::vector<SpeakerTurn>& speakerTurns) {
    for (const SpeakerTurn& turn : speakerTurns) {
        if (turn.speaker < 0) {
            continue;
        }
        if (turn.startMs > turn.endMs || (!labelled_.empty() && labelled_.back().endMs > turn.startMs)) {
            ordered_ = false;
        }
        labelled_.push_back(turn);
    }
}

std::optional<std::int64_t> SpeakerLookup::at(std::int64_t midpoint) const {
    return ordered_ ? bisected(midpoint) : scanned(midpoint);
}

std::optional<std::int64_t> SpeakerLookup::scanned(std::int64_t midpoint) const {
    for (const SpeakerTurn& turn : labelled_) {
        if (turn.startMs <= midpoint && midpoint < turn.endMs) {
            return turn.speaker;
        }
    }
    std::optional<std::int64_t> nearest;
    std::int64_t nearestDistance = nearestTurnReachMs + 1;
    for (const SpeakerTurn& turn : labelled_) {
        std::int64_t distance =
            std::min(std::llabs(turn.startMs - midpoint), std::llabs(turn.endMs - midpoint));
        if (distance < nearestDistance) {
            nearestDistance = distance;
            nearest = turn.speaker;
        }
    }
    return nearest;
}

// With ordered turns at most one holds the midpoint: the last that starts at or before it. Those before it
// end at or before the midpoint, nearest the one that ends last (the first of those ending then); those
// after it start after it, nearest the first.
std::optional<std::int64_t> SpeakerLookup::bisected(std::int64_t midpoint) const {
    const auto after =
        std::upper_bound(labelled_.begin(), labelled_.end(), midpoint,
                         [](std::int64_t moment, const SpeakerTurn& turn) { return moment < turn.startMs; });
    const SpeakerTurn* nearest = nullptr;
    std::int64_t nearestDistance = nearestTurnReachMs + 1;
    if (after != labelled_.begin()) {
        const SpeakerTurn& last = *(after - 1);
        if (midpoint < last.endMs) {
            return last.speaker;
        }
        const auto first =
            std::lower_bound(labelled_.begin(), after, last.endMs,
                             [](const SpeakerTurn& turn, std::int64_t end) { return turn.endMs < end; });
        nearest = &*first;
        nearestDistance = midpoint - first->endMs;
    }
    if (after != labelled_.end() && after->startMs - midpoint < nearestDistance) {
        nearest = &*after;
        nearestDistance = after->startMs - midpoint;
    }
    if (!nearest || nearestDistance > nearestTurnReachMs) {
        return std::nullopt;
    }
    return nearest->speaker;
}

} // namespace tamsel
