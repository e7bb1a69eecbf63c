#pragma once

#include <vector>

#include "Sonqua/Diarizer/Timeline/DiarizerChunkResult.h"
#include "Sonqua/Diarizer/Timeline/DiarizerSegment.h"

namespace sonqua {

// What one feeding of a timeline produced: the segments closed for good, the tentative ones of
// the look-ahead, and the chunk that was fed. Both lists are ordered by slot, then by time.
struct DiarizerTimelineUpdate {
    std::vector<DiarizerSegment> finalizedSegments;
    std::vector<DiarizerSegment> tentativeSegments;
    DiarizerChunkResult chunkResult;
};

} // namespace sonqua
