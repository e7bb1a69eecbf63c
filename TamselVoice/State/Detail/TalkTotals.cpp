/*
 * Adds up each side's talk time one segment at a time, keeping every intermediate sum so that an
 * update can resume midway.
 */
#include "TamselVoice/State/Detail/TalkTotals.h"

#include <algorithm>

namespace tamsel::app {

void TalkTotals::update(const std::vector<Segment>& deduplicated, std::size_t unchanged) {
    // The sum over no segments always stays, so back() is valid; with 3 segments held and 1
    // unchanged, two sums remain.
    sums_.resize(std::min(unchanged, sums_.size() - 1) + 1);
    for (std::size_t index = sums_.size() - 1; index < deduplicated.size(); ++index) {
        const Segment& segment = deduplicated[index];
        Sums sums = sums_.back();
        // A segment counts as talkMs counts it: only when it lasts.
        if (segment.endMs > segment.startMs) {
            (segment.channel == Segment::Channel::you ? sums.youMs : sums.othersMs) +=
                segment.endMs - segment.startMs;
        }
        sums_.push_back(sums);
    }
}

TalkTimes TalkTotals::times() {
    return {youText_.of(sums_.back().youMs), othersText_.of(sums_.back().othersMs)};
}

} // namespace tamsel::app
