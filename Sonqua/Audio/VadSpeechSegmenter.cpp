/*
 * Turns the window probabilities of a whole signal into speech segments in seconds. The
 * probabilities go through one forward pass that opens a speech at the positive threshold, closes
 * it after enough silence and splits it when it runs too long. The ranges found are then padded,
 * clamped to the signal and converted to seconds. The pass works on window start positions, and
 * its state lives in local variables, so nothing carries over between calls.
 */
#include "Sonqua/Audio/VadSpeechSegmenter.h"

#include <algorithm>
#include <optional>

#include "Sonqua/Audio/VadWindow.h"

namespace sonqua {

namespace {

// A silence inside the current speech that may become a split point.
struct CandidateSilence {
    // Start of the first window that fell below the negative threshold.
    std::int64_t start = 0;
    // Runs up to the window where speech resumed, including windows between the two thresholds.
    std::int64_t duration = 0;
    // Lowest probability among the windows below the negative threshold.
    float minProbability = 1.0f;
};

// The limit is also the right answer on overflow, as the addends here are not negative and the sum
// can only be too large.
std::int64_t segmentationAddClamped(std::int64_t value, std::int64_t addend, std::int64_t limit) {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(value, addend, &sum)) {
        return limit;
    }
    return std::min(sum, limit);
}

// The longest qualifying silence (the earliest of equals); failing that the longest of all or the
// latest one.
std::optional<CandidateSilence> splitCandidate(const std::vector<CandidateSilence>& candidates,
                                               const VadSegmentationConfig& config) {
    // The strict comparison keeps the earliest of equally long silences.
    const auto longest = [&](bool qualifyingOnly) -> std::optional<CandidateSilence> {
        std::optional<CandidateSilence> best;
        for (const CandidateSilence& candidate : candidates) {
            if (qualifyingOnly && !(candidate.minProbability <= config.silenceThresholdForSplit())) {
                continue;
            }
            if (!best || candidate.duration > best->duration) {
                best = candidate;
            }
        }
        return best;
    };
    // Depth beats length: with a split threshold of 0.3, a silence of 4096 samples reaching 0.1
    // wins over one of 8192 that only reached 0.35.
    if (auto qualifying = longest(true)) {
        return qualifying;
    }
    if (candidates.empty()) {
        return std::nullopt;
    }
    return config.useMaxPossibleSilenceAtMaxSpeech() ? longest(false) : candidates.back();
}

} // namespace

// Returns ascending, half-open sample ranges. Window i begins at i × 4096.
std::vector<VadSpeechSegmenter::SampleRange>
VadSpeechSegmenter::detectSpeechSampleRanges(const std::vector<float>& probabilities,
                                             std::int64_t audioLength, float positiveThreshold,
                                             const VadSegmentationConfig& config) {
    std::vector<SampleRange> speeches;
    if (probabilities.empty()) {
        return speeches;
    }
    const std::int64_t minSpeech = config.minSpeechSamples();
    const std::int64_t pad = config.speechPadSamples();
    const std::int64_t minSilence = config.minSilenceSamples();
    const std::int64_t silenceAtMaxSpeech = config.minSilenceAtMaxSpeechSamples();
    const std::optional<std::int64_t> limit = config.speechLimitSamples();
    const float negativeThreshold = config.effectiveNegativeThreshold(positiveThreshold);

    // speechStart has meaning only while inSpeech holds. tempEnd is the start of the silence now
    // running, and silenceMinimum is set and reset along with it.
    bool inSpeech = false;
    std::int64_t speechStart = 0;
    std::optional<std::int64_t> tempEnd;
    std::optional<float> silenceMinimum;
    std::vector<CandidateSilence> candidates;
    // Leaves the candidates alone; the callers clear them, so that no split point outlives its
    // speech.
    const auto leaveSpeech = [&] {
        inSpeech = false;
        tempEnd.reset();
        silenceMinimum.reset();
    };
    // The minimum applies to the length before padding, and shorter speeches are dropped.
    const auto keepSpeech = [&](std::int64_t end) {
        if (speechStart < end && end - speechStart >= minSpeech) {
            speeches.emplace_back(speechStart, std::min(audioLength, end));
        }
    };
    // Silence inside speech; ends the speech once it has lasted long enough.
    const auto endAfterSilence = [&](std::int64_t position) {
        // Needs tempEnd set. With a minimum of 12000 and silence from 40960, the window at 53248
        // closes the speech, which ends at 40960.
        if (position - *tempEnd >= minSilence) {
            keepSpeech(*tempEnd);
            leaveSpeech();
            candidates.clear();
        }
    };

    for (std::size_t i = 0; i < probabilities.size(); ++i) {
        const auto position = static_cast<std::int64_t>(i * VadWindow::chunkSize);
        const float probability = probabilities[i];
        if (probability >= positiveThreshold) {
            // A silence becomes a candidate once speech resumes after it. tempEnd is reset on
            // leaving speech, so the silence lies within the current one.
            if (tempEnd && position - *tempEnd > silenceAtMaxSpeech) {
                candidates.push_back({*tempEnd, position - *tempEnd, silenceMinimum.value_or(1.0f)});
            }
            if (!inSpeech) {
                inSpeech = true;
                speechStart = position;
                tempEnd.reset();
                silenceMinimum.reset();
                continue;
            }
            tempEnd.reset();
            silenceMinimum.reset();
        } else if (!inSpeech) {
            continue;
        }

        // With a limit of 216704 and a start at 0, window 52 (212992) passes and window 53
        // (217088) triggers the split.
        if (limit && position - speechStart > *limit) {
            const std::optional<CandidateSilence> candidate = splitCandidate(candidates, config);
            keepSpeech(candidate ? candidate->start : position);
            candidates.clear();
            const std::int64_t nextStart = candidate ? candidate->start + candidate->duration : position;
            // With no silence to split at, or one that ended just at this window, the speech is
            // closed. This window joins none, and the next one at the positive threshold opens a
            // new speech.
            if (!candidate || nextStart >= position) {
                leaveSpeech();
                continue;
            }
            // Otherwise the speech goes on from the end of the chosen silence, which itself
            // belongs to neither part.
            speechStart = nextStart;
            if (probability < negativeThreshold) {
                tempEnd = position;
                silenceMinimum = probability;
                // The silence was just set to begin here, so this ends the speech only when the
                // minimum silence is 0.
                endAfterSilence(position);
            } else {
                tempEnd.reset();
                silenceMinimum.reset();
            }
            continue;
        }

        // Between the thresholds the speech goes on and a running silence is not interrupted.
        if (!(probability < negativeThreshold)) {
            continue;
        }
        if (!tempEnd) {
            tempEnd = position;
        }
        silenceMinimum = silenceMinimum ? std::min(probability, *silenceMinimum) : probability;
        endAfterSilence(position);
    }
    // A speech still open runs to the end of the signal, including a trailing silence too short to
    // have closed it.
    if (inSpeech && speechStart < audioLength && audioLength - speechStart >= minSpeech) {
        speeches.emplace_back(speechStart, audioLength);
    }
    if (speeches.empty()) {
        return speeches;
    }

    // Margins: neighbours closer than two pads meet halfway.
    speeches.front().first = std::max<std::int64_t>(0, speeches.front().first - pad);
    for (std::size_t k = 0; k + 1 < speeches.size(); ++k) {
        SampleRange& current = speeches[k];
        SampleRange& next = speeches[k + 1];
        // Each gap is measured between unpadded edges, as this pass has not yet moved either of
        // them.
        const std::int64_t gap = next.first - current.second;
        // gap < 2 × pad without doubling the pad.
        const bool close = gap < pad || gap - pad < pad;
        // For a gap of 4096, a pad of 1600 moves each edge by 1600, while a pad of 3000 is cut to
        // 2048 so that the two speeches touch without overlapping.
        const std::int64_t shift = close ? gap / 2 : pad;
        current.second = segmentationAddClamped(current.second, shift, audioLength);
        next.first = std::max<std::int64_t>(0, next.first - shift);
    }
    speeches.back().second = segmentationAddClamped(speeches.back().second, pad, audioLength);

    std::vector<SampleRange> clamped;
    for (const auto& [start, end] : speeches) {
        const std::int64_t first = std::max<std::int64_t>(0, std::min(audioLength, start));
        const std::int64_t last = std::max(first, std::min(audioLength, end));
        // Drops ranges beyond the signal: with 5000 samples, a range starting at 8192 collapses to
        // 5000..5000.
        if (first < last) {
            clamped.emplace_back(first, last);
        }
    }
    return clamped;
}

std::vector<VadSegment> VadSpeechSegmenter::segments(const std::vector<VadResult>& results,
                                                     std::int64_t totalSamples,
                                                     const VadSegmentationConfig& config,
                                                     float defaultThreshold) {
    std::vector<VadSegment> segments;
    if (results.empty() || totalSamples < 1) {
        return segments;
    }
    std::vector<float> probabilities;
    probabilities.reserve(results.size());
    for (const VadResult& result : results) {
        probabilities.push_back(result.probability);
    }
    // The negative threshold is not passed on, because detectSpeechSampleRanges derives the same
    // one from this value and the config.
    const float positive = config.thresholds(defaultThreshold).positive;
    for (const auto& [start, end] : detectSpeechSampleRanges(probabilities, totalSamples, positive, config)) {
        const std::int64_t first = std::max<std::int64_t>(0, std::min(totalSamples, start));
        const std::int64_t last = std::max(first, std::min(totalSamples, end));
        // Samples 8192 to 24576 become 0.512 s to 1.536 s.
        segments.push_back({static_cast<double>(first) / VadWindow::sampleRate,
                            static_cast<double>(last) / VadWindow::sampleRate});
    }
    return segments;
}

} // namespace sonqua
