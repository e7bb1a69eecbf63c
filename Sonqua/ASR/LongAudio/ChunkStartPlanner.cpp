/*
 * Chooses where the windows of a long recording start and finds where its speech ends, working on
 * samples read through the shared reader. The start planner steps through nominal positions one
 * stride apart and, for each, tries a wide search for a very quiet point, then a narrow search
 * with a looser limit, then the clamped nominal position. Each choice depends on the one before
 * it, because the previous start bounds the candidates of the next search. The methods keep no
 * state between calls.
 */
#include "Sonqua/ASR/LongAudio/ChunkStartPlanner.h"

#include <algorithm>
#include <limits>

#include "Sonqua/ASR/LongAudio/FrameMath.h"

namespace sonqua {

namespace {

// Windows starting at consecutive chosen starts overlap by at least this much (480 ms).
constexpr std::int64_t minimumOverlapSamples = 6 * frameSamples;
// Frames searched on each side of a nominal start: about 4 s wide, 480 ms narrow.
constexpr std::int64_t wideSearchFrames = 50;
constexpr std::int64_t narrowSearchFrames = 6;
// A candidate's energy is taken over 160 ms centred on it.
constexpr std::int64_t candidateHalfSpan = frameSamples;
// Highest share of the neighbourhood's median energy that the quietest candidate may have. With a
// median of 0.02, a wide search accepts at most 0.001 and a narrow one at most 0.007, so a start
// far from nominal needs a much clearer pause.
constexpr float wideQuietRatio = 0.05f;
constexpr float narrowQuietRatio = 0.35f;
constexpr float boundarySpeechRatio = 0.8f;

// The warm-up test walks 200 ms in 20 ms blocks.
constexpr std::int64_t warmupBlockSamples = 320;
constexpr std::int64_t warmupWalkSamples = 3200;
constexpr float warmupSpeechRms = 0.003f;

// Lower than the warm-up limit, so faint sound at the end still counts as speech and is kept.
constexpr float speechEndRms = 0.0005f;

} // namespace

ChunkStartPlanner::ChunkStartPlanner(const ClampedSampleReader& reader) : reader_(reader) {}

// The candidates of one search with their energies and the quietest of them.
struct ChunkStartPlanner::Search {
    std::int64_t best = 0;
    float bestEnergy = std::numeric_limits<float>::max();
    std::vector<float> energies;

    // The upper middle element for an even count.
    float median() const {
        // Sorts a copy, so the energies stay in candidate order. At least one energy is required,
        // so callers test for an empty list first. For 4, 1, 3, 2 the result is 3.
        std::vector<float> sorted = energies;
        std::sort(sorted.begin(), sorted.end());
        return sorted[sorted.size() / 2];
    }
    // Quiet enough against its own median; a silent neighbourhood (median 0) needs exact silence.
    bool bestIsQuiet(float ratio) const {
        const float middle = median();
        return middle > 0 ? bestEnergy <= ratio * middle : bestEnergy <= 0;
    }
};

// Measures the frames from firstFrame to lastFrame that lie after the previous start and no later
// than latestStart. If none qualifies, the energies are empty and best remains the fallback.
ChunkStartPlanner::Search ChunkStartPlanner::search(std::int64_t firstFrame, std::int64_t lastFrame,
                                                    std::int64_t previousStart, std::int64_t latestStart,
                                                    std::int64_t fallback, std::vector<float>& buffer) const {
    Search result;
    result.best = fallback;
    for (std::int64_t frame = firstFrame; frame <= lastFrame; ++frame) {
        const std::int64_t candidate = frame * frameSamples;
        if (candidate <= previousStart || candidate > latestStart) {
            continue;
        }
        const float candidateEnergy =
            reader_.energy(candidate - candidateHalfSpan, candidate + candidateHalfSpan, buffer);
        result.energies.push_back(candidateEnergy);
        // The earliest of equal minima wins.
        if (candidateEnergy < result.bestEnergy) {
            result.best = candidate;
            result.bestEnergy = candidateEnergy;
        }
    }
    return result;
}

std::vector<ChunkStartDecision> ChunkStartPlanner::silenceAlignedChunkStarts(std::int64_t chunkSamples,
                                                                             std::int64_t strideSamples,
                                                                             bool canUseWarmupPrefix) const {
    const std::int64_t total = reader_.totalSamples();
    // A stride of zero or less would keep the loop below from ever advancing.
    const std::int64_t stride = std::max<std::int64_t>(strideSamples, 1);
    std::vector<ChunkStartDecision> starts{{0, false}};
    std::vector<float> buffer;
    std::int64_t previous = 0;
    // Nominal positions are multiples of the stride, whatever starts were chosen, so shifts
    // towards quiet points do not add up.
    for (std::int64_t nominal = stride; nominal < total; nominal += stride) {
        const std::int64_t nominalFrame = nominal / frameSamples;
        const std::int64_t lastFrame = (total - 1) / frameSamples;
        const std::int64_t earliest = previous + frameSamples;
        const std::int64_t latest = previous + chunkSamples - minimumOverlapSamples;
        // With a previous start of 0, a stride of 208000 and windows of 240000 samples, the
        // nominal frame is 162, the fallback 207360 and the latest start 232320. If the bounds
        // cross, latest wins, which puts the overlap before progress.
        const std::int64_t fallback = std::min(latest, std::max(earliest, nominalFrame * frameSamples));

        std::optional<ChunkStartDecision> decision;
        const Search wide =
            search(std::max<std::int64_t>(nominalFrame - wideSearchFrames, 1),
                   std::min(nominalFrame + wideSearchFrames, lastFrame), previous, latest, fallback, buffer);
        if (!wide.energies.empty() && wide.bestIsQuiet(wideQuietRatio)) {
            decision = ChunkStartDecision{wide.best, false};
            if (canUseWarmupPrefix) {
                decision->useWarmupPrefix = shouldUseWarmupPrefix(wide.best);
                // An earlier quiet start that still needs a warm-up gains nothing when there is speech
                // both at the fallback start and where the earlier window would end: take the fallback.
                const float median = wide.median();
                // The latest start the following window could take if this one began at the quiet
                // point.
                const std::int64_t windowTail = wide.best + chunkSamples - minimumOverlapSamples;
                if (decision->useWarmupPrefix && median > 0 && wide.best < fallback && windowTail < total) {
                    const float threshold = boundarySpeechRatio * median;
                    // Both scores span one frame on each side, as the search candidates do, which
                    // makes them comparable with the median.
                    if (boundaryEnergyScore(fallback, frameSamples) > threshold &&
                        boundaryEnergyScore(windowTail, frameSamples) > threshold) {
                        decision = ChunkStartDecision{fallback, false};
                    }
                }
            }
        }
        if (!decision) {
            // Reached when the wide search found nothing quiet enough. A start chosen here never
            // asks for a warm-up prefix.
            const Search narrow = search(std::max<std::int64_t>(nominalFrame - narrowSearchFrames, 1),
                                         std::min(nominalFrame + narrowSearchFrames, lastFrame), previous,
                                         latest, fallback, buffer);
            const bool useBest = !narrow.energies.empty() && narrow.bestIsQuiet(narrowQuietRatio);
            decision = ChunkStartDecision{useBest ? narrow.best : fallback, false};
        }
        // Windows no longer than the minimum overlap put latest, and with it the fallback, at or
        // before the previous start. Stepping on by a stride keeps the starts moving forward.
        if (decision->start <= previous) {
            decision->start = std::min(total, previous + stride);
        }
        starts.push_back(*decision);
        previous = decision->start;
    }
    return starts;
}

// True when speech begins within 200 ms of the position or the recording ends before that much
// quiet has been seen. With 1000 quiet samples left, the blocks are 320, 320, 320 and 40 long,
// then the end is reached and the answer is true.
bool ChunkStartPlanner::shouldUseWarmupPrefix(std::int64_t position) const {
    std::vector<float> block;
    for (std::int64_t walked = 0; walked < warmupWalkSamples;) {
        if (position >= reader_.totalSamples()) {
            return true;
        }
        const std::int64_t length = std::min(warmupBlockSamples, reader_.totalSamples() - position);
        block.assign(static_cast<std::size_t>(length), 0.0f);
        reader_.source().copySamples(block, position, length);
        if (rms(block) >= warmupSpeechRms) {
            return true;
        }
        position += length;
        walked += length;
    }
    return false;
}

float ChunkStartPlanner::boundaryEnergyScore(std::int64_t center, std::int64_t halfWindowSamples) const {
    std::vector<float> buffer;
    return reader_.energy(center - halfWindowSamples, center + halfWindowSamples, buffer);
}

std::int64_t ChunkStartPlanner::speechEndSamples() const {
    if (reader_.totalSamples() < 1) {
        return reader_.totalSamples();
    }
    std::vector<float> block;
    for (std::int64_t end = reader_.totalSamples(); end > 0;) {
        const std::int64_t begin = std::max<std::int64_t>(end - frameSamples, 0);
        block.assign(static_cast<std::size_t>(end - begin), 0.0f);
        reader_.source().copySamples(block, begin, end - begin);
        if (rms(block) >= speechEndRms) {
            // Returns the block's end, not its beginning, so the block with speech stays whole. In
            // 3000 samples with speech only around sample 1000, the blocks start at 1720 and 440,
            // and the result is 1720.
            return end;
        }
        end = begin;
    }
    return reader_.totalSamples();
}

} // namespace sonqua
