#include "Sonqua/ASR/LongAudio/SeamPlanner.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <span>
#include <utility>

#include "Sonqua/ASR/LongAudio/FrameMath.h"

namespace sonqua {

namespace {

// Loudness is judged in 20 ms blocks.
constexpr std::int64_t blockSamples = 320;
// A pause is at least this many quiet blocks (240 ms): a seam in its middle lies 120 ms from either word,
// more than a piece's time is ever off by.
constexpr std::int64_t pauseBlocks = 12;
// A block is quiet below a tenth of the speech's level (20 dB down).
constexpr float quietRatio = 0.1f;
// Blocks at or below this count as silence when the level is taken.
constexpr float silenceRms = 0.0005f;
// How far before the furthest point of a window a seam is looked for, and how much of its own audio a
// window keeps at least.
constexpr std::int64_t reachSamples = 4 * 16000;
constexpr std::int64_t minimumOwnSamples = 2 * 16000;
// Of a pause, the window before it decodes at most this much after its seam.
constexpr std::int64_t pauseTailSamples = 6 * frameSamples;
// Where no pause lies within reach, the quietest 240 ms is where the seam goes.
constexpr std::int64_t fallbackSpanBlocks = 12;

struct Loudness {
    // Mean square of every block of the recording, the last one possibly shorter.
    std::vector<float> blocks;
    // A block at or below this is quiet.
    float quietMeanSquare = 0;

    bool quiet(std::int64_t block) const { return blocks[static_cast<std::size_t>(block)] <= quietMeanSquare; }
};

Loudness loudness(const ClampedSampleReader& reader, std::int64_t speechEnd) {
    Loudness result;
    const std::int64_t total = reader.totalSamples();
    constexpr std::int64_t readSamples = blockSamples * 500;
    for (std::int64_t begin = 0; begin < total; begin += readSamples) {
        const std::vector<float> chunk = reader.read(begin, std::min(total, begin + readSamples));
        for (std::size_t at = 0; at < chunk.size(); at += blockSamples) {
            const std::size_t length = std::min<std::size_t>(blockSamples, chunk.size() - at);
            result.blocks.push_back(meanSquare(std::span(chunk).subspan(at, length)));
        }
    }
    // The level of speech: the upper quartile of the blocks that are not silent, up to the speech's end.
    std::vector<float> active;
    const auto speechBlocks = std::min<std::size_t>(
        result.blocks.size(), static_cast<std::size_t>((speechEnd + blockSamples - 1) / blockSamples));
    for (std::size_t i = 0; i < speechBlocks; ++i) {
        if (result.blocks[i] > silenceRms * silenceRms) {
            active.push_back(result.blocks[i]);
        }
    }
    if (!active.empty()) {
        const auto upperQuartile = active.begin() + static_cast<std::ptrdiff_t>(active.size() * 3 / 4);
        std::nth_element(active.begin(), upperQuartile, active.end());
        result.quietMeanSquare = std::max(*upperQuartile * quietRatio * quietRatio, silenceRms * silenceRms);
    } else {
        result.quietMeanSquare = silenceRms * silenceRms;
    }
    return result;
}

std::int64_t nearestFrame(std::int64_t samples) {
    return (samples + frameSamples / 2) / frameSamples * frameSamples;
}

// The longest run of quiet blocks within [first, last), when it is at least a pause long: its first and
// one-past-last block within the range. The later of equal runs, which leaves the window before it longer.
std::optional<std::pair<std::int64_t, std::int64_t>> longestPause(const Loudness& loud, std::int64_t first,
                                                                  std::int64_t last) {
    std::optional<std::pair<std::int64_t, std::int64_t>> best;
    std::int64_t bestLength = pauseBlocks;
    for (std::int64_t block = first; block < last;) {
        if (!loud.quiet(block)) {
            ++block;
            continue;
        }
        std::int64_t end = block;
        while (end < last && loud.quiet(end)) {
            ++end;
        }
        if (end - block >= bestLength) {
            bestLength = end - block;
            best = std::pair(block, end);
        }
        block = end;
    }
    return best;
}

// The frame in [first, last] (samples) whose surrounding 240 ms is quietest; the later of equal ones.
std::int64_t quietestFrame(const Loudness& loud, std::int64_t first, std::int64_t last) {
    std::int64_t best = last;
    float bestEnergy = std::numeric_limits<float>::max();
    const auto count = static_cast<std::int64_t>(loud.blocks.size());
    for (std::int64_t candidate = first; candidate <= last; candidate += frameSamples) {
        const std::int64_t center = candidate / blockSamples;
        float energy = 0;
        for (std::int64_t block = center - fallbackSpanBlocks / 2; block < center + fallbackSpanBlocks / 2;
             ++block) {
            if (block >= 0 && block < count) {
                energy += loud.blocks[static_cast<std::size_t>(block)];
            }
        }
        if (energy <= bestEnergy) {
            best = candidate;
            bestEnergy = energy;
        }
    }
    return best;
}

// Windows' count for `speechEnd` with windows of `window`, as many as the plan could need: each window after
// the first reaches at most this much less far past the one before it.
std::int64_t windowsNeeded(std::int64_t window, std::int64_t speechEnd, std::int64_t seamSlack) {
    if (speechEnd <= window) {
        return 1;
    }
    const std::int64_t step = window - seamSlack;
    return 1 + (speechEnd - window + step - 1) / step;
}

} // namespace

std::int64_t SeamPlanner::twoWindowsSamples(std::int64_t windowSamples, std::int64_t longestSamples,
                                               std::int64_t speechEnd) {
    // A seam lies at worst at the start of its search, a frame early, and the next window reads from a
    // lead-in or an overlap before it.
    const std::int64_t seamSlack =
        reachSamples + std::max(leadInFrames, overlapFrames) * frameSamples + frameSamples;
    const std::int64_t window = std::max(floorToFrame(windowSamples), 4 * frameSamples);
    const std::int64_t longest = floorToFrame(longestSamples);
    if (longest <= std::max(window, seamSlack + frameSamples)) {
        return window;
    }
    // Only speech just over what one window takes: longer recordings keep the windows their seams are
    // tuned for.
    if (windowsNeeded(window, speechEnd, seamSlack) <= 2 || windowsNeeded(longest, speechEnd, seamSlack) > 2) {
        return window;
    }
    // Two windows of w reach at least w + (w - slack).
    const std::int64_t shortest = (speechEnd + seamSlack + 1) / 2;
    return std::clamp((shortest + frameSamples - 1) / frameSamples * frameSamples, window, longest);
}

SeamPlanner::SeamPlanner(const ClampedSampleReader& reader) : reader_(reader) {}

std::vector<PlannedWindow> SeamPlanner::plan(std::int64_t windowSamples, std::int64_t speechEnd,
                                             bool padded) const {
    const std::int64_t total = reader_.totalSamples();
    const std::int64_t end = std::clamp<std::int64_t>(speechEnd, 0, total);
    const std::int64_t window = std::max(floorToFrame(windowSamples), 4 * frameSamples);
    const std::int64_t leadIn = leadInFrames * frameSamples;
    const std::int64_t overlap = overlapFrames * frameSamples;
    const Loudness loud = loudness(reader_, end);

    std::vector<PlannedWindow> windows;
    PlannedWindow current{0, 0, 0, 0, false};
    while (true) {
        const std::int64_t reach = current.readStart + window;
        if (reach >= end) {
            current.readEnd = end;
            current.ownEnd = total;
            if (padded && !windows.empty()) {
                // A padded pass costs a whole window anyway: the last one hears what came before as well.
                const std::int64_t back = std::max<std::int64_t>(0, floorToFrame(end - window + frameSamples - 1));
                current.readStart = std::min(current.readStart, back);
            }
            windows.push_back(current);
            break;
        }
        // A seam is looked for in the last few seconds the window reaches, leaving the window some audio
        // of its own.
        const std::int64_t searchFrom =
            std::min(std::max(reach - reachSamples, current.ownStart + minimumOwnSamples), reach - overlap);
        std::int64_t cut = 0;
        PlannedWindow next;
        const auto pause = longestPause(loud, searchFrom / blockSamples, reach / blockSamples);
        if (pause) {
            // The pause may run on past the window's reach: its middle is taken over all of it, and the seam
            // stays a frame inside the reach.
            std::int64_t quietEnd = pause->second;
            while (quietEnd < static_cast<std::int64_t>(loud.blocks.size()) && loud.quiet(quietEnd)) {
                ++quietEnd;
            }
            const std::int64_t middle = (pause->first + quietEnd) * blockSamples / 2;
            cut = std::min(nearestFrame(middle), floorToFrame(reach) - frameSamples);
            // The window before the pause stops where the quiet does, or a little after its seam.
            current.readEnd = std::min({quietEnd * blockSamples, cut + pauseTailSamples, reach});
            next.startsInPause = true;
            next.readStart = std::max<std::int64_t>(0, cut - leadIn);
        } else {
            cut = quietestFrame(loud, floorToFrame(searchFrom) + frameSamples, floorToFrame(reach - overlap));
            current.readEnd = cut + overlap;
            next.startsInPause = false;
            next.readStart = std::max<std::int64_t>(0, cut - overlap);
        }
        // Every window begins after the one before it.
        next.readStart = std::max(next.readStart, current.readStart + frameSamples);
        cut = std::max(cut, next.readStart);
        current.ownEnd = cut;
        current.readEnd = std::max(current.readEnd, cut);
        windows.push_back(current);
        next.ownStart = cut;
        current = next;
    }
    return windows;
}

} // namespace sonqua
