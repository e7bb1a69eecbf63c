/*
 * Scores a hypothesis diarization by rasterising both sides to per-frame activity flags and
 * counting errors frame by frame. Labels first become dense indexes, which serve as the grid
 * columns and as the rows and columns of the overlap matrix. That matrix, turned into costs, goes
 * to the Hungarian solver for a one-to-one speaker mapping. Only then are the frames outside the
 * collars walked to add up miss, false alarm and confusion. The counts stay integers until the
 * end, where the frame step turns them into seconds.
 */
#include "Sonqua/Diarizer/Speakers/DiarizationDER.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>
#include <unordered_map>

#include "Platform/Text/DecimalText.h"
#include "Sonqua/Diarizer/Speakers/HungarianAssignment.h"

namespace sonqua {
namespace {

// A frame grid larger than this cannot be laid out in memory.
constexpr double largestFrameCount = 1u << 31;

// The labels in order of first appearance, and each segment's label index.
struct SpeakerIndexes {
    std::vector<std::string> labels;
    // Parallel to the segment list: entry s is the index into labels for segment s.
    std::vector<std::size_t> ofSegment;
};

// Turns labels into dense indexes: segments spoken by A, B, A give labels {A, B} and ofSegment {0,
// 1, 0}.
SpeakerIndexes indexSpeakers(const std::vector<DERSpeakerSegment>& segments) {
    SpeakerIndexes indexes;
    std::unordered_map<std::string, std::size_t> known;
    for (const DERSpeakerSegment& segment : segments) {
        // The current label count is the next free index; try_emplace ignores it when the label is
        // already known.
        const auto [found, inserted] = known.try_emplace(segment.speaker, indexes.labels.size());
        if (inserted) {
            indexes.labels.push_back(segment.speaker);
        }
        indexes.ofSegment.push_back(found->second);
    }
    return indexes;
}

// Frames [from, to) clamped to [0, frames), from grid positions that may lie anywhere (infinite
// times included, NaN counting as 0).
std::pair<std::size_t, std::size_t> frameRange(double from, double to, std::size_t frames) {
    const double limit = static_cast<double>(frames);
    // Converting a NaN or out-of-range double to an integer is undefined behaviour, so both are
    // dealt with before the cast.
    const auto clamped = [limit](double position) {
        return static_cast<std::size_t>(std::isnan(position) ? 0.0 : std::clamp(position, 0.0, limit));
    };
    return {clamped(from), clamped(to)};
}

// One flag per speaker per frame, frame-major.
std::vector<char> activityGrid(const std::vector<DERSpeakerSegment>& segments, const SpeakerIndexes& indexes,
                               std::size_t frames, double frameStep) {
    const std::size_t speakers = indexes.labels.size();
    std::vector<char> grid(frames * speakers, 0);
    for (std::size_t s = 0; s < segments.size(); ++s) {
        const DERSpeakerSegment& segment = segments[s];
        // The negated test skips empty and reversed segments and also those with a NaN time, for
        // which every comparison is false.
        if (!(segment.start < segment.end)) {
            continue;
        }
        // Each time to the nearest frame boundary, halves going down.
        const auto [first, last] = frameRange(std::ceil(segment.start / frameStep - 0.5),
                                              std::ceil(segment.end / frameStep - 0.5), frames);
        // The end frame is exclusive, so adjacent turns share no frame. With a step of 0.5, a
        // segment from 0.25 to 1.25 lies at grid positions 0.5 and 2.5, which go down to 0 and 2,
        // and frames 0 and 1 are marked. A segment whose two times land on the same boundary marks
        // nothing.
        for (std::size_t frame = first; frame < last; ++frame) {
            // Setting a flag rather than counting means overlapping segments of one speaker count
            // once per frame.
            grid[frame * speakers + indexes.ofSegment[s]] = 1;
        }
    }
    return grid;
}

// Starts with every frame scored and clears those near a reference boundary. Floor and ceil widen
// the collar outwards, so a partly covered frame is dropped too: with step 0.5 and collar 0.5, a
// boundary at 2.0 spans positions 3.5 to 4.5 and clears frames 3 and 4.
std::vector<char> scoredFrames(const std::vector<DERSpeakerSegment>& ref, std::size_t frames,
                               double frameStep, double collar) {
    std::vector<char> scored(frames, 1);
    if (!(collar > 0)) {
        return scored;
    }
    for (const DERSpeakerSegment& segment : ref) {
        if (!(segment.start < segment.end)) {
            continue;
        }
        for (const double boundary : {segment.start, segment.end}) {
            const auto [first, last] = frameRange(std::floor((boundary - collar / 2) / frameStep),
                                                  std::ceil((boundary + collar / 2) / frameStep), frames);
            // std::fill needs a range that does not run backwards; the max turns a reversed pair
            // into an empty one.
            std::fill(scored.begin() + static_cast<std::ptrdiff_t>(first),
                      scored.begin() + static_cast<std::ptrdiff_t>(std::max(first, last)), 0);
        }
    }
    return scored;
}

} // namespace

DERResult DiarizationDER::compute(const std::vector<DERSpeakerSegment>& ref,
                                  const std::vector<DERSpeakerSegment>& hyp, double frameStep,
                                  double collar) {
    // Negated so that NaN is rejected along with zero and negative steps.
    if (!(frameStep > 0)) {
        throw std::invalid_argument("frameStep must be greater than 0, got " +
                                    platform::decimalText(frameStep));
    }
    if (!(collar >= 0)) {
        throw std::invalid_argument("collar must be 0 or more, got " + platform::decimalText(collar));
    }
    double maxEnd = 0;
    for (const auto* segments : {&ref, &hyp}) {
        for (const DERSpeakerSegment& segment : *segments) {
            if (segment.end > maxEnd) {
                maxEnd = segment.end;
            }
        }
    }
    // The extra frame keeps the grid at one frame or more, even without segments. An end at 1.2
    // with step 0.5 gives ceil(2.4) + 1 = 4 frames. The count stays a double until it has been
    // checked, because it may be infinite or too large for an integer.
    const double frameCount = std::ceil(maxEnd / frameStep) + 1;
    const SpeakerIndexes refSpeakers = indexSpeakers(ref);
    const SpeakerIndexes hypSpeakers = indexSpeakers(hyp);
    const std::size_t refCount = refSpeakers.labels.size();
    const std::size_t hypCount = hypSpeakers.labels.size();
    // Covers both grids together, one cell per speaker per frame; the minimum of 1 still limits
    // the frame count when there are no speakers.
    const double cells = frameCount * static_cast<double>(std::max<std::size_t>(refCount + hypCount, 1));
    if (!(cells <= largestFrameCount)) {
        throw std::invalid_argument("segments end at " + platform::decimalText(maxEnd) +
                                    " s, too far out for a frame grid of step " +
                                    platform::decimalText(frameStep));
    }
    if (refCount == 0 && hypCount == 0) {
        return {};
    }
    const auto frames = static_cast<std::size_t>(frameCount);
    const std::vector<char> refGrid = activityGrid(ref, refSpeakers, frames, frameStep);
    const std::vector<char> hypGrid = activityGrid(hyp, hypSpeakers, frames, frameStep);

    // Frames in which each hypothesis speaker and each reference speaker are active together.
    std::vector<std::int64_t> together(hypCount * refCount, 0);
    for (std::size_t frame = 0; frame < frames; ++frame) {
        const char* refRow = refGrid.data() + frame * refCount;
        const char* hypRow = hypGrid.data() + frame * hypCount;
        for (std::size_t h = 0; h < hypCount; ++h) {
            if (!hypRow[h]) {
                continue;
            }
            for (std::size_t r = 0; r < refCount; ++r) {
                // Flags are 0 or 1, so adding the reference flag counts the shared frames.
                together[h * refCount + r] += refRow[r];
            }
        }
    }

    // The mapping that maximises the frames shared: costs are the shortfall from the largest count.
    const std::size_t size = std::max(refCount, hypCount);
    // With no speakers on one side the matrix is empty, and max_element would return an end
    // iterator that must not be dereferenced.
    const std::int64_t maxCount = together.empty() ? 0 : *std::max_element(together.begin(), together.end());
    // The solver needs a square matrix, so the smaller side is padded with cells costing maxCount,
    // the same as a pair that shares nothing. If one hypothesis speaker shares 30 and 50 frames
    // with two references, its costs are 20 and 0, and the padding row costs 50 throughout.
    std::vector<std::int64_t> cost(size * size, maxCount);
    for (std::size_t h = 0; h < hypCount; ++h) {
        for (std::size_t r = 0; r < refCount; ++r) {
            cost[h * size + r] = maxCount - together[h * refCount + r];
        }
    }
    const std::vector<int> assignment = HungarianAssignment::solve(cost, size);
    constexpr std::size_t unmapped = std::numeric_limits<std::size_t>::max();
    std::vector<std::size_t> mappedRef(hypCount, unmapped);
    DERResult result;
    for (std::size_t h = 0; h < hypCount; ++h) {
        const auto r = static_cast<std::size_t>(assignment[h]);
        // The solver gives every row a column, so a speaker may land on a padding column or on a
        // reference it never overlaps; both stay unmapped.
        if (r < refCount && together[h * refCount + r] > 0) {
            mappedRef[h] = r;
            result.mapping[hypSpeakers.labels[h]] = refSpeakers.labels[r];
        }
    }

    // The collar applies to scoring only; the mapping above was chosen from all frames.
    const std::vector<char> scored = scoredFrames(ref, frames, frameStep, collar);
    std::int64_t miss = 0;
    std::int64_t falseAlarm = 0;
    std::int64_t confusion = 0;
    std::int64_t total = 0;
    for (std::size_t frame = 0; frame < frames; ++frame) {
        if (!scored[frame]) {
            continue;
        }
        const char* refRow = refGrid.data() + frame * refCount;
        const char* hypRow = hypGrid.data() + frame * hypCount;
        const std::int64_t nRef = std::count(refRow, refRow + refCount, 1);
        std::int64_t nHyp = 0;
        std::int64_t nCorrect = 0;
        for (std::size_t h = 0; h < hypCount; ++h) {
            if (hypRow[h]) {
                ++nHyp;
                // The mapping is one-to-one, so nCorrect cannot exceed the smaller of nRef and
                // nHyp, and the confusion below is never negative.
                nCorrect += mappedRef[h] != unmapped && refRow[mappedRef[h]] ? 1 : 0;
            }
        }
        // Surplus speakers on either side are miss or false alarm, and the paired remainder that
        // is not correct is confusion. Two active reference speakers against one hypothesis
        // speaker mapped to neither give miss 1, false alarm 0, confusion 1 and total 2.
        miss += std::max<std::int64_t>(nRef - nHyp, 0);
        falseAlarm += std::max<std::int64_t>(nHyp - nRef, 0);
        confusion += std::min(nRef, nHyp) - nCorrect;
        total += nRef;
    }
    result.confusion = static_cast<double>(confusion) * frameStep;
    result.falseAlarm = static_cast<double>(falseAlarm) * frameStep;
    result.miss = static_cast<double>(miss) * frameStep;
    result.totalRefSpeech = static_cast<double>(total) * frameStep;
    // The ratio can exceed 1, since false alarms are not bounded by the amount of reference
    // speech.
    result.der = result.totalRefSpeech > 0
                     ? (result.confusion + (result.falseAlarm + result.miss)) / result.totalRefSpeech
                     : 0;
    return result;
}

} // namespace sonqua
