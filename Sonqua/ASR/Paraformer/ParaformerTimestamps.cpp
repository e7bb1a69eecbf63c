/*
 * Gives decoded text pieces start and end times, using firing weights and the energy of the audio.
 * segments repeats the integrate-and-fire on 20 ms steps, rescales the weights once if the fires
 * do not match the pieces, and then moves each piece to a loud stretch near its fire. Pieces are
 * handled in order because the search for one starts where the one before it ended. Joining
 * continuation pieces comes last, as it needs the final times. No state is kept between calls.
 */
#include "Sonqua/ASR/Paraformer/ParaformerTimestamps.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string_view>

#include "Sonqua/ASR/Paraformer/ParaformerConfig.h"

namespace sonqua {

namespace {

constexpr double fireStepSeconds = 0.02;
constexpr double envelopeHopSeconds = 0.01;
// Slightly under 1, so that weights whose sum float rounding leaves just short of 1 still fire.
constexpr float upsampledFireThreshold = 0.9999f;
// Keeps the burst threshold above zero when the quiet parts are digital silence; otherwise the
// faintest noise would count as sound.
constexpr float silenceFloor = 0.0001f;
constexpr std::size_t shortestBurstFrames = 3;
constexpr std::string_view wordMark = "\u2581";
constexpr std::string_view continuationMark = "@@";

struct TimedPiece {
    std::string text;
    double start = 0;
    double end = 0;
};

// Removes one mark at most. The result is a view into the argument's characters and must not
// outlive them.
std::string_view withoutLeadingWordMark(std::string_view text) {
    if (text.starts_with(wordMark)) {
        text.remove_prefix(wordMark.size());
    }
    return text;
}

// The run of at least three envelope frames above `threshold` in [first, last] whose middle lies
// closest to `centreFrame`; the earliest among equals.
struct Burst {
    // Both ends are inclusive, so the run holds last - first + 1 frames.
    std::size_t first = 0;
    std::size_t last = 0;
};

// `last` must be a valid index of the envelope; the caller clamps it.
std::optional<Burst> nearestBurst(const std::vector<float>& envelope, std::size_t first, std::size_t last,
                                  float threshold, long centreFrame) {
    std::optional<Burst> best;
    long bestDistance = 0;
    std::size_t frame = first;
    while (frame <= last) {
        // The negated comparison makes a NaN frame count as quiet, where <= would let it start a
        // run.
        if (!(envelope[frame] > threshold)) {
            ++frame;
            continue;
        }
        const std::size_t runStart = frame;
        while (frame + 1 <= last && envelope[frame + 1] > threshold) {
            ++frame;
        }
        const std::size_t runEnd = frame;
        if (runEnd - runStart + 1 >= shortestBurstFrames) {
            // Both sides are doubled to stay in whole numbers: the run 10 to 13 against centre 12
            // gives |23 - 24| = 1, which is half a frame.
            const long distance = std::labs(static_cast<long>(runStart + runEnd) - 2 * centreFrame);
            if (!best || distance < bestDistance) {
                best = Burst{runStart, runEnd};
                bestDistance = distance;
            }
        }
        ++frame;
    }
    return best;
}

// Joins "he@@" and "llo" into "hello", with the start of the first and the end of the second.
std::vector<TimestampedSegment> mergeContinuations(const std::vector<TimedPiece>& pieces) {
    std::vector<TimestampedSegment> segments;
    std::size_t index = 0;
    while (index < pieces.size()) {
        std::string text = pieces[index].text;
        const double start = pieces[index].start;
        double end = pieces[index].end;
        ++index;
        // A loop, since the appended piece may itself end in the mark. When no piece is left, the
        // mark is just cut off.
        while (std::string_view(text).ends_with(continuationMark)) {
            text.resize(text.size() - continuationMark.size());
            if (index < pieces.size()) {
                text += withoutLeadingWordMark(pieces[index].text);
                end = pieces[index].end;
                ++index;
            }
        }
        text = std::string(withoutLeadingWordMark(text));
        // A piece made up of marks alone ends up empty and is dropped, so there can be fewer
        // segments than pieces.
        if (!text.empty()) {
            segments.push_back({std::max(start, 0.0), end, std::move(text)});
        }
    }
    return segments;
}

} // namespace

std::vector<TimestampedSegment> ParaformerTimestamps::segments(const std::vector<std::string>& pieces,
                                                               std::span<const float> alphas,
                                                               std::span<const float> audio) {
    const std::size_t pieceCount = pieces.size();
    if (pieceCount == 0) {
        return {};
    }
    const double duration = static_cast<double>(audio.size()) / ParaformerConfig::sampleRate;

    // Each encoder frame covers three 20 ms steps; the tail weight flushes the last token.
    std::vector<float> upsampled;
    upsampled.reserve(alphas.size() * 3 + 1);
    for (const float alpha : alphas) {
        upsampled.insert(upsampled.end(), 3, alpha);
    }
    upsampled.push_back(ParaformerConfig::cifTailThreshold);
    std::vector<std::size_t> fires = cifWoHiddenFireIndices(upsampled, upsampledFireThreshold);
    // One fire more than there are pieces is expected. Otherwise the weights are scaled to sum to
    // that count: 4 pieces and a sum of 10 give a factor of 0.5. The lower bound on the sum
    // prevents a division by zero. The second count may still differ, as a step fires once at
    // most.
    if (fires.size() != pieceCount + 1) {
        float sum = 0;
        for (const float weight : upsampled) {
            sum += weight;
        }
        const float scale = static_cast<float>(pieceCount + 1) / std::max(sum, 0.000001f);
        for (float& weight : upsampled) {
            weight *= scale;
        }
        fires = cifWoHiddenFireIndices(upsampled, upsampledFireThreshold);
    }
    // Also keeps fires.size() - 1 below from wrapping around when nothing fired.
    if (fires.size() < 2) {
        return {};
    }
    std::vector<double> fireTimes;
    for (const std::size_t fire : fires) {
        fireTimes.push_back(static_cast<double>(fire) * fireStepSeconds);
    }

    const std::vector<float> envelope =
        smooth(energyEnvelope(audio, ParaformerConfig::sampleRate, envelopeHopSeconds), 3);
    // Sound must exceed 2.5 times the quiet level, taken as the 10th percentile: a level of 0.002
    // gives a threshold of 0.005.
    const float threshold =
        envelope.empty() ? silenceFloor : std::max(2.5f * percentile(envelope, 0.1f), silenceFloor);

    // The last fire gets no piece of its own. With 6 pieces and 5 fires, 4 pieces are timed and
    // the other 2 are left out of the result.
    const std::size_t timed = std::min(fires.size() - 1, pieceCount);
    double typicalLength = 0.6;
    if (timed >= 2) {
        std::vector<float> gaps;
        for (std::size_t j = 0; j + 1 < timed; ++j) {
            gaps.push_back(static_cast<float>(fireTimes[j + 1] - fireTimes[j]));
        }
        // Twice the median gap between fires; it serves only to guess the length of the last
        // piece, which has no following timed fire.
        typicalLength = 2.0 * percentile(gaps, 0.5f);
    }

    std::vector<TimedPiece> timedPieces;
    double previousEnd = 0;
    for (std::size_t j = 0; j < timed; ++j) {
        const double time = fireTimes[j];
        double length = 0;
        if (j + 1 < timed) {
            length = fireTimes[j + 1] - time;
        } else if (typicalLength > 0.4) {
            length = std::min(typicalLength, duration - time);
        } else {
            length = std::min(duration - time, 0.4);
        }
        // The search reaches past the expected end: a fire at 1.0 s with length 0.2 is searched up
        // to 1.45 s.
        const double searchEnd = std::min(time + 1.5 * length + 0.15, duration);

        std::optional<Burst> burst;
        if (!envelope.empty() && previousEnd < searchEnd) {
            const auto firstFrame =
                static_cast<std::size_t>(std::max(0.0, std::trunc(previousEnd / envelopeHopSeconds)));
            // The envelope leaves out a partial last hop, so a time close to the end of the audio
            // can lie beyond its last frame.
            if (firstFrame < envelope.size()) {
                const auto endFrame =
                    static_cast<std::size_t>(std::max(0.0, std::trunc(searchEnd / envelopeHopSeconds)));
                const std::size_t lastFrame = std::min(std::max(firstFrame, endFrame), envelope.size() - 1);
                burst = nearestBurst(envelope, firstFrame, lastFrame, threshold,
                                     static_cast<long>(std::trunc(time / envelopeHopSeconds)));
            }
        }
        TimedPiece piece{pieces[j], previousEnd, 0};
        if (burst) {
            piece.start = static_cast<double>(burst->first) * envelopeHopSeconds;
            piece.end = static_cast<double>(burst->last) * envelopeHopSeconds;
        } else {
            // Without a burst the piece follows directly on the previous one and lasts at least
            // 0.1 s, cut at the end of the audio.
            piece.end = std::min(previousEnd + (length > 0.1 ? length : 0.1), duration);
        }
        previousEnd = piece.end;
        timedPieces.push_back(std::move(piece));
    }
    return mergeContinuations(timedPieces);
}

std::vector<std::size_t> ParaformerTimestamps::cifWoHiddenFireIndices(std::span<const float> alphas,
                                                                      float threshold) {
    std::vector<std::size_t> fires;
    float accumulated = 0;
    for (std::size_t i = 0; i < alphas.size(); ++i) {
        accumulated += alphas[i];
        if (accumulated >= threshold) {
            fires.push_back(i);
            accumulated -= 1.0f;
        }
    }
    return fires;
}

std::vector<float> ParaformerTimestamps::energyEnvelope(std::span<const float> audio, int sampleRate,
                                                        double hopSec) {
    // At least one sample, so that the division below is defined.
    const auto hop = static_cast<std::size_t>(std::max(1.0, std::trunc(sampleRate * hopSec)));
    std::vector<float> envelope;
    if (hop >= audio.size()) {
        return envelope;
    }
    // Samples after the last whole hop are ignored: 1000 samples with a hop of 160 give 6 values.
    const std::size_t hops = audio.size() / hop;
    envelope.reserve(hops);
    for (std::size_t g = 0; g < hops; ++g) {
        double sumOfSquares = 0;
        for (std::size_t s = g * hop; s < (g + 1) * hop; ++s) {
            sumOfSquares += static_cast<double>(audio[s]) * audio[s];
        }
        envelope.push_back(static_cast<float>(std::sqrt(sumOfSquares / static_cast<double>(hop))));
    }
    return envelope;
}

std::vector<float> ParaformerTimestamps::smooth(std::span<const float> values, std::size_t window) {
    if (window <= 1 || window >= values.size()) {
        return {values.begin(), values.end()};
    }
    // An even window covers one value more than its size: 4 averages up to 5 values. At the edges
    // the window shrinks and the divisor with it.
    const std::size_t half = window / 2;
    std::vector<float> smoothed(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) {
        const std::size_t first = i >= half ? i - half : 0;
        const std::size_t last = std::min(values.size() - 1, i + half);
        float sum = 0;
        for (std::size_t k = first; k <= last; ++k) {
            sum += values[k];
        }
        smoothed[i] = sum / static_cast<float>(last - first + 1);
    }
    return smoothed;
}

float ParaformerTimestamps::percentile(std::span<const float> values, float q) {
    if (values.empty()) {
        return 0;
    }
    std::vector<float> sorted(values.begin(), values.end());
    // A NaN (from NaN samples) sorts last, so that the order stays a strict weak order.
    std::sort(sorted.begin(), sorted.end(),
              [](float a, float b) { return a < b || (!std::isnan(a) && std::isnan(b)); });
    const float position = q * static_cast<float>(sorted.size() - 1);
    // A negative or NaN position becomes 0 before the cast, and the min below caps a q above 1.
    // For 26 values and q = 0.1 the position 2.5 gives index 2.
    const auto index = position > 0 ? static_cast<std::size_t>(position) : 0;
    return sorted[std::min(sorted.size() - 1, index)];
}

} // namespace sonqua
