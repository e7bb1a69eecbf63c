#pragma once

#include <cstdint>
#include <initializer_list>
#include <tuple>
#include <vector>

#include "Sonqua/Diarizer/Timeline/DiarizerSegment.h"

namespace sonqua::testing {

// One slot's value over frames [first, end).
struct SlotRun {
    std::int64_t slot;
    std::int64_t first;
    std::int64_t end;
    float value;
};

// `frames` frames of `speakers` slots, frame-major, `background` everywhere but in the runs.
inline std::vector<float> timelinePredictions(std::int64_t frames, std::int64_t speakers,
                                              std::initializer_list<SlotRun> runs, float background = 0.1f) {
    std::vector<float> values(static_cast<std::size_t>(frames * speakers), background);
    for (const SlotRun& run : runs) {
        for (std::int64_t frame = run.first; frame < run.end; ++frame) {
            values[static_cast<std::size_t>(frame * speakers + run.slot)] = run.value;
        }
    }
    return values;
}

// (slot, start, end) of each segment, for comparing lists.
inline std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>>
segmentSpans(const std::vector<DiarizerSegment>& segments) {
    std::vector<std::tuple<std::int64_t, std::int64_t, std::int64_t>> spans;
    for (const auto& segment : segments) {
        spans.emplace_back(segment.speakerIndex, segment.startFrame, segment.endFrame);
    }
    return spans;
}

} // namespace sonqua::testing
