#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "Core/Model/Segment.h"
#include "TamselVoice/State/Detail/CachedMinutesText.h"
#include "TamselVoice/State/Detail/TranscriptPageValues.h"

namespace tamsel::app {

// Each side's talk time over a growing list of de-duplicated segments, as TranscriptPageValues::talkTimes
// gives it: the sums are kept after each segment, so a list that changed from some segment on is summed
// again from there only. Main thread; one per page.
class TalkTotals {
public:
    // Takes in `deduplicated`, whose first `unchanged` segments are those it was given last.
    void update(const std::vector<Segment>& deduplicated, std::size_t unchanged);
    // The texts are formatted again only when they change.
    TalkTimes times();

private:
    struct Sums {
        std::int64_t youMs = 0;
        std::int64_t othersMs = 0;
    };

    // The sums over the first n segments, at n.
    std::vector<Sums> sums_{Sums{}};
    CachedMinutesText youText_;
    CachedMinutesText othersText_;
};

} // namespace tamsel::app
