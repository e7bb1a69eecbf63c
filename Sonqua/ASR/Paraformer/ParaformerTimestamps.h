#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <vector>

#include "Sonqua/ASR/Paraformer/TimestampedSegment.h"

namespace sonqua {

// Times for Paraformer's tokens: the alphas, upsampled to 20 ms steps and fired again, give each piece
// a time, which is then snapped to a burst of audio energy near it.
struct ParaformerTimestamps {
    ParaformerTimestamps() = delete;

    // One segment per piece, pieces ending in "@@" joined with the next; `pieces` are the decoded
    // pieces that have text, `alphas` the weights of the valid encoder frames, `audio` all the samples
    // at 16 kHz (the audio's length bounds every time).
    static std::vector<TimestampedSegment> segments(const std::vector<std::string>& pieces,
                                                    std::span<const float> alphas,
                                                    std::span<const float> audio);

    // The indices at which the running sum reaches `threshold`; each fire takes 1 (not the threshold)
    // off the sum, and at most one fire falls on an index.
    static std::vector<std::size_t> cifWoHiddenFireIndices(std::span<const float> alphas, float threshold);
    // The root mean square of each whole hop of `audio`; empty when the audio is no longer than a hop.
    static std::vector<float> energyEnvelope(std::span<const float> audio, int sampleRate, double hopSec);
    // Each value the mean of those within window / 2 of it; the input itself when the window is 1 or
    // less or not shorter than it.
    static std::vector<float> smooth(std::span<const float> values, std::size_t window);
    // The element at index trunc(q (n - 1)) of the sorted values, no interpolation; 0 for none.
    static float percentile(std::span<const float> values, float q);
};

} // namespace sonqua
