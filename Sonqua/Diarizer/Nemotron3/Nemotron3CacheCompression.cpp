/*
 * Shrinks a run of frames to a fixed number of cache slots, keeping the frames that show each
 * speaker best. Scores flow through one buffer: computed from the probabilities, disabled where
 * weak, raised for recent frames and each speaker's best ones, then extended with silence rows
 * before the final selection. The order matters, because disabling tests the unboosted scores and
 * boosting must see which frames are disabled. The chosen slots are grouped by speaker, and each
 * receives either a frame's data or the silence embedding.
 */
#include <algorithm>
#include <cmath>
#include <limits>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3StateUpdater.h"

// The speaker-cache compression of Nemotron3StateUpdater. Every selection inserts into a short sorted
// list (k is at most the cache size) instead of sorting all scores, and compares only with < and >, so
// a NaN from a model output can never break an ordering.
namespace sonqua {

namespace {

constexpr std::size_t compressionSpeakers = Nemotron3Config::numSpeakers;
constexpr std::size_t compressionDims = Nemotron3Config::preEncoderDims;
constexpr float compressionLn2 = 0.6931472f;
// Marks a disabled score, which no slot may take; plusInfinity marks the silence rows, which
// outrank every finite score.
constexpr float minusInfinity = -std::numeric_limits<float>::infinity();
constexpr float plusInfinity = std::numeric_limits<float>::infinity();

struct RankedScore {
    float score;
    // The caller decides its meaning: a frame number in boostTopKScores, a flattened speaker and
    // frame position in topKIndices.
    std::size_t index;
};

// Keeps the `capacity` best entries offered in index order, best first; a later entry displaces the
// worst kept one only with a strictly higher score, so ties keep the earlier entry.
class TopScores {
public:
    explicit TopScores(std::size_t capacity) : capacity_(capacity) { kept_.reserve(capacity); }

    // With capacity 2, offering 1, 3, 2 gives [1], then [3, 1]; the 2 beats the 1, which is
    // removed, leaving [3, 2].
    void offer(float score, std::size_t index) {
        // Without this, back() would be called on an empty list.
        if (capacity_ == 0) {
            return;
        }
        if (kept_.size() == capacity_) {
            if (!(score > kept_.back().score)) {
                return;
            }
            kept_.pop_back();
        }
        auto at = std::find_if(kept_.begin(), kept_.end(),
                               [score](const RankedScore& r) { return r.score < score; });
        kept_.insert(at, RankedScore{score, index});
    }

    const std::vector<RankedScore>& kept() const { return kept_; }

private:
    std::size_t capacity_;
    std::vector<RankedScore> kept_;
};

// A share of the per-speaker budget, multiplied in single precision and truncated toward zero.
int budgetShare(float rate, int budget) {
    return static_cast<int>(rate * static_cast<float>(budget));
}

} // namespace

void Nemotron3StateUpdater::compressSpkcache(std::span<const float> embs, std::span<const float> preds,
                                             std::size_t frameCount, Compressed& into) const {
    const int cacheLen = std::max(config_.spkcacheLen, 0);
    const int silenceFrames = std::max(config_.spkcacheSilFramesPerSpk, 0);
    // With 4 speakers, a cache of 188 and 3 silence frames each, the budget is 188 / 4 − 3 = 44,
    // and a strong rate of 0.75 boosts 33 frames per speaker.
    const int budget = cacheLen / static_cast<int>(compressionSpeakers) - config_.spkcacheSilFramesPerSpk;
    const int strongCount = budgetShare(config_.strongBoostRate, budget);
    const int weakCount = budgetShare(config_.weakBoostRate, budget);
    const int minPosCount = budgetShare(config_.minPosScoresRate, budget);

    std::vector<float> scores = logPredScores(preds, frameCount);
    disableLowScores(preds, scores, frameCount, minPosCount);
    const auto capacity = static_cast<std::size_t>(cacheLen);
    if (config_.scoresBoostLatest > 0 && capacity < frameCount) {
        // The frames just popped from the FIFO.
        for (std::size_t i = capacity * compressionSpeakers; i < frameCount * compressionSpeakers; ++i) {
            if (scores[i] != minusInfinity) {
                scores[i] += config_.scoresBoostLatest;
            }
        }
    }
    // The weak pass ranks the scores already raised here, so strongly boosted frames stay on top.
    // When weakCount is at least strongCount, they gain 2 ln 2 + 1 ln 2, about 2.08, and the
    // others chosen gain about 0.69.
    boostTopKScores(scores, frameCount, strongCount, 2.0f);
    boostTopKScores(scores, frameCount, weakCount, 1.0f);
    const std::size_t withSilence = frameCount + static_cast<std::size_t>(silenceFrames);
    // Each added row offers one entry per speaker, so 3 silence frames and 4 speakers claim 12
    // slots when the cache has room for them.
    scores.resize(withSilence * compressionSpeakers, plusInfinity);

    const TopK top = topKIndices(scores, withSilence, cacheLen);
    // The input spans must not view these vectors, which are overwritten before the frames are
    // copied. Silence slots keep the zero probabilities set here.
    into.embs.assign(capacity * compressionDims, 0.0f);
    into.preds.assign(capacity * compressionSpeakers, 0.0f);
    for (std::size_t slot = 0; slot < capacity; ++slot) {
        float* embTo = into.embs.data() + slot * compressionDims;
        if (top.isDisabled[slot]) {
            std::copy_n(silenceEmbedding_.begin(), compressionDims, embTo);
            continue;
        }
        // A frame can fill several slots, once for each speaker it was selected for.
        const std::size_t frame = top.indices[slot];
        std::copy_n(embs.begin() + frame * compressionDims, compressionDims, embTo);
        std::copy_n(preds.begin() + frame * compressionSpeakers, compressionSpeakers,
                    into.preds.begin() + slot * compressionSpeakers);
    }
}

std::vector<float> Nemotron3StateUpdater::logPredScores(std::span<const float> preds,
                                                        std::size_t frameCount) const {
    const float floor = config_.predScoreThreshold;
    std::vector<float> scores(frameCount * compressionSpeakers);
    for (std::size_t t = 0; t < frameCount; ++t) {
        const float* row = preds.data() + t * compressionSpeakers;
        float othersSilent = 0.0f;
        for (std::size_t s = 0; s < compressionSpeakers; ++s) {
            othersSilent += std::log(std::max(1.0f - row[s], floor));
        }
        for (std::size_t s = 0; s < compressionSpeakers; ++s) {
            const float p = row[s];
            // The speaker's own silence term cancels against the sum, leaving ln(2 · p · product
            // of the others' 1 − q) when no floor applies. For p = 0.9 and one other at 0.1, that
            // is ln 1.62, about 0.48; with the other at 0.6 it is ln 0.72, about −0.33. A positive
            // score thus means this speaker alone is more likely than not.
            scores[t * compressionSpeakers + s] = std::log(std::max(p, floor)) -
                                                  std::log(std::max(1.0f - p, floor)) + othersSilent +
                                                  compressionLn2;
        }
    }
    return scores;
}

void Nemotron3StateUpdater::disableLowScores(std::span<const float> preds, std::span<float> scores,
                                             std::size_t frameCount, int minPosScores) {
    // Counted over all frames first, since the second pass needs each speaker's full total before
    // it disables anything. With a minimum of 5, a speaker with 3 positive scores keeps its other
    // frames above 0.5, while one with 5 loses those scoring 0 or less.
    std::vector<int> positives(compressionSpeakers, 0);
    for (std::size_t i = 0; i < frameCount * compressionSpeakers; ++i) {
        if (preds[i] > 0.5f && scores[i] > 0.0f) {
            ++positives[i % compressionSpeakers];
        }
    }
    for (std::size_t i = 0; i < frameCount * compressionSpeakers; ++i) {
        // The negated comparison also disables a NaN probability.
        if (!(preds[i] > 0.5f)) {
            scores[i] = minusInfinity;
        } else if (!(scores[i] > 0.0f) && positives[i % compressionSpeakers] >= minPosScores) {
            // A speaker with few good frames keeps its weak ones.
            scores[i] = minusInfinity;
        }
    }
}

void Nemotron3StateUpdater::boostTopKScores(std::span<float> scores, std::size_t frameCount, int k,
                                            float scaleFactor) {
    if (k <= 0 || frameCount == 0) {
        return;
    }
    const float boost = scaleFactor * compressionLn2;
    // Ranking each speaker separately keeps one with high scores from taking the others' boosts.
    // Disabled frames are not offered, so a speaker with fewer than k usable frames gets fewer
    // boosts.
    for (std::size_t s = 0; s < compressionSpeakers; ++s) {
        TopScores best(std::min(static_cast<std::size_t>(k), frameCount));
        for (std::size_t t = 0; t < frameCount; ++t) {
            const float score = scores[t * compressionSpeakers + s];
            if (score != minusInfinity) {
                best.offer(score, t);
            }
        }
        for (const RankedScore& chosen : best.kept()) {
            scores[chosen.index * compressionSpeakers + s] += boost;
        }
    }
}

Nemotron3StateUpdater::TopK Nemotron3StateUpdater::topKIndices(std::span<const float> scores,
                                                               std::size_t frameCount, int k) const {
    const std::size_t slots = static_cast<std::size_t>(std::max(k, 0));
    // Flattened speaker-major: frame t of speaker s at s × frameCount + t, offered in that order.
    TopScores best(std::min(frameCount * compressionSpeakers, slots));
    for (std::size_t s = 0; s < compressionSpeakers; ++s) {
        for (std::size_t t = 0; t < frameCount; ++t) {
            best.offer(scores[t * compressionSpeakers + s], s * frameCount + t);
        }
    }
    // The marker must exceed every flattened index, so that sorting moves unfilled slots to the
    // end.
    const auto empty = static_cast<std::size_t>(Nemotron3Config::maxIndex);
    std::vector<std::size_t> flat(slots, empty);
    std::size_t filled = 0;
    for (const RankedScore& chosen : best.kept()) {
        // Disabled entries get into the list when there are too few usable ones to fill it; their
        // slots stay empty.
        if (chosen.score != minusInfinity) {
            flat[filled++] = chosen.index;
        }
    }
    // Grouped by speaker, each in time order, each block ending with its silence frames.
    std::sort(flat.begin(), flat.end());

    const std::size_t silenceFrames = static_cast<std::size_t>(std::max(config_.spkcacheSilFramesPerSpk, 0));
    // frameCount includes the silence rows here, so this is the number of real frames. The silence
    // count must match the rows appended in compressSpkcache.
    const std::size_t firstSilence = frameCount >= silenceFrames ? frameCount - silenceFrames : 0;
    TopK top{std::vector<std::size_t>(slots, 0), std::vector<bool>(slots, false)};
    for (std::size_t i = 0; i < slots; ++i) {
        if (flat[i] == empty) {
            top.isDisabled[i] = true;
            continue;
        }
        // With 200 real and 3 silence frames, position 208 is frame 208 % 203 = 5 of speaker 1,
        // while 201 falls at or past 200 and is silence. With no frames every slot is empty, so
        // the division by zero is not reached.
        const std::size_t frame = flat[i] % frameCount;
        if (frame >= firstSilence) {
            // The index stays 0, which is also a real frame, so readers must check isDisabled
            // first.
            top.isDisabled[i] = true;
        } else {
            top.indices[i] = frame;
        }
    }
    return top;
}

} // namespace sonqua
