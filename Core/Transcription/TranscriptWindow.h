#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "Core/Model/Segment.h"
#include "Core/Model/SpeakerTurn.h"
#include "Core/Transcription/Transcript.h"

namespace tamsel {

// The segments around a range of a meeting that are enough to put its turns over that range together:
// those overlapping the range widened by a margin, the margin growing until the segments held decide
// every turn that overlaps the range just as the whole meeting does. A range of a twelve-hour meeting
// then reads minutes of segments, not hours.
//
// Turns are put together in the order of the segments' starts, and what a segment adds depends on the
// turn before it (one channel and speaker in a row is one turn), on the call speaker carried from the
// call words before it, and, for the microphone, on the call words within the echo window. So the
// segments near a window's edges, and the turns they begin, count for nothing until a call segment
// with a diarized word (any segment, without speaker turns) has set all of that as the whole meeting
// sets it; and on the far side, nothing may reach the range from segments the window could have
// de-duplicated otherwise or left out.
class TranscriptWindow {
public:
    // The first margin on either side of the range, and how much it grows by each time it is too small.
    static constexpr std::int64_t firstMarginMs = 15'000;
    static constexpr std::int64_t growth = 4;

    // Where a window reads, both ends inclusive, and whether no segment was left out on either side.
    struct Bounds {
        std::int64_t fromMs = 0;
        std::int64_t toMs = 0;
        bool fromFirstSegment = false;
        bool throughLastSegment = false;
    };

    // The range widened by `marginMs` on both sides; a range without an end runs to the last segment.
    static Bounds around(const Transcript::Range& range, std::int64_t marginMs);
    // The turns `segments`, those of a meeting that overlap `window`, by start as the store gives them,
    // with all the meeting's `speakerTurns`, put together as the segments say them (before fillers and
    // vocabulary), in order, when among them the turns overlapping `range` are the whole meeting's;
    // nothing when they may not be. Those are the turns the range shows, put together once.
    static std::optional<std::vector<TranscriptTurn>> turns(const std::vector<Segment>& segments,
                                                            const std::vector<SpeakerTurn>& speakerTurns,
                                                            const Bounds& window,
                                                            const Transcript::Range& range);
};

} // namespace tamsel
