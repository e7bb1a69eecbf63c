/*
 * Shrinks an overfull speaker cache to a fixed number of frames, keeping those that best show each
 * speaker alone. compress scores every frame per speaker, disables poor scores, boosts recent and
 * top-ranked ones, appends silence rows that always win, then selects the best entries and copies
 * their frames. The order matters, since each step rewrites the shared scores_. Even the const
 * helpers use member work arrays, so one instance serves one caller at a time.
 */
#include "Sonqua/Diarizer/SpeakerCacheCompressor.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <stdexcept>

namespace sonqua {

namespace {

constexpr float cacheCompressionLn2 = 0.6931472f;
// Marks a disabled score. Adding a finite bonus leaves it unchanged, so it stays disabled through
// every boost.
constexpr float cacheMinusInfinity = -std::numeric_limits<float>::infinity();
constexpr float cachePlusInfinity = std::numeric_limits<float>::infinity();

// A share of the per-speaker budget, multiplied in single precision and truncated toward zero.
int cacheBudgetShare(float rate, int budget) {
    return static_cast<int>(rate * static_cast<float>(budget));
}

} // namespace

SpeakerCacheCompressor::SpeakerCacheCompressor(Parameters parameters) : parameters_(parameters) {
    // Checked here because compress divides by the number of speakers.
    if (parameters_.numSpeakers == 0 || parameters_.embeddingDims == 0) {
        throw std::invalid_argument("a speaker cache needs at least one speaker and one dimension");
    }
    const auto capacity = static_cast<std::size_t>(std::max(parameters_.cacheLength, 0));
    ranked_.reserve(capacity);
    top_.indices.reserve(capacity);
    top_.isDisabled.reserve(capacity);
}

// Keeps the list sorted from high to low and at most capacity long. Among equal scores the one
// offered first stays ahead: with room for three, offering 7 to 9, 7, 5 drops the 5 and places the
// new 7 after the old one.
void SpeakerCacheCompressor::offer(std::vector<RankedScore>& kept, std::size_t capacity, float score,
                                   std::size_t index) {
    if (capacity == 0) {
        return;
    }
    if (kept.size() == capacity) {
        if (!(score > kept.back().score)) {
            return;
        }
        kept.pop_back();
    }
    auto at =
        std::find_if(kept.begin(), kept.end(), [score](const RankedScore& r) { return r.score < score; });
    kept.insert(at, RankedScore{score, index});
}

void SpeakerCacheCompressor::compress(std::span<const float> embs, std::span<const float> preds,
                                      std::size_t frameCount, std::span<const float> silenceEmbedding,
                                      Compressed& into) {
    const std::size_t speakers = parameters_.numSpeakers;
    const std::size_t dims = parameters_.embeddingDims;
    const int cacheLen = std::max(parameters_.cacheLength, 0);
    const int silenceFrames = std::max(parameters_.silenceFramesPerSpeaker, 0);
    // Slots per speaker after silence is set aside: 20 cache frames, 4 speakers and 1 silence
    // frame give 20 / 4 - 1 = 4, and a strong rate of 0.75 then boosts 3 frames. A negative budget
    // makes the boost counts zero or negative for positive rates, which boostTopKScores treats as
    // nothing to do.
    const int budget = cacheLen / static_cast<int>(speakers) - parameters_.silenceFramesPerSpeaker;
    const int strongCount = cacheBudgetShare(parameters_.strongBoostRate, budget);
    const int weakCount = cacheBudgetShare(parameters_.weakBoostRate, budget);
    const int minPosCount = cacheBudgetShare(parameters_.minPosScoresRate, budget);

    logPredScores(preds, frameCount, scores_);
    // Has to see the raw scores, because it tests them against zero and a bonus would lift weak
    // ones over it.
    disableLowScores(preds, scores_, frameCount, minPosCount);
    const auto capacity = static_cast<std::size_t>(cacheLen);
    // The frames just moved in from the FIFO.
    for (std::size_t i = capacity * speakers; i < frameCount * speakers; ++i) {
        if (scores_[i] != cacheMinusInfinity) {
            scores_[i] += parameters_.scoresBoostLatest;
        }
    }
    // The second pass ranks scores already raised by the first, so a frame can receive both
    // bonuses, 3 × ln 2 in all.
    boostTopKScores(scores_, frameCount, strongCount, 2.0f * cacheCompressionLn2);
    boostTopKScores(scores_, frameCount, weakCount, cacheCompressionLn2);
    const std::size_t withSilence = frameCount + static_cast<std::size_t>(silenceFrames);
    // Adds silenceFrames rows past the real frames, infinite for every speaker, so that selection
    // takes them before any real score.
    scores_.resize(withSilence * speakers, cachePlusInfinity);

    selectTopK(scores_, withSilence, cacheLen, top_);
    // The outputs are cleared before the inputs are read, so into must not share storage with embs
    // or preds. Silence slots keep these zero predictions.
    into.embs.assign(capacity * dims, 0.0f);
    into.preds.assign(capacity * speakers, 0.0f);
    for (std::size_t slot = 0; slot < capacity; ++slot) {
        float* embTo = into.embs.data() + slot * dims;
        if (top_.isDisabled[slot]) {
            std::copy_n(silenceEmbedding.begin(), dims, embTo);
            continue;
        }
        // A frame picked for two speakers fills two slots.
        const std::size_t frame = top_.indices[slot];
        std::copy_n(embs.begin() + static_cast<std::ptrdiff_t>(frame * dims), dims, embTo);
        std::copy_n(preds.begin() + static_cast<std::ptrdiff_t>(frame * speakers), speakers,
                    into.preds.begin() + static_cast<std::ptrdiff_t>(slot * speakers));
    }
}

void SpeakerCacheCompressor::logPredScores(std::span<const float> preds, std::size_t frameCount,
                                           std::vector<float>& scores) const {
    const std::size_t speakers = parameters_.numSpeakers;
    const float floor = parameters_.predScoreThreshold;
    scores.resize(frameCount * speakers);
    for (std::size_t t = 0; t < frameCount; ++t) {
        const float* row = preds.data() + t * speakers;
        float allSilent = 0.0f;
        for (std::size_t s = 0; s < speakers; ++s) {
            // Clamping to 1 - floor keeps the logarithm finite for a probability of 1, given a
            // positive threshold.
            allSilent += std::log1p(-std::min(std::max(row[s], 0.0f), 1.0f - floor));
        }
        for (std::size_t s = 0; s < speakers; ++s) {
            const float p = row[s];
            const float active = std::log(std::max(p, floor));
            const float silent = std::log1p(-std::min(std::max(p, 0.0f), 1.0f - floor));
            // Amounts to ln(2 × p × the product of the other speakers' 1 - p), which is positive
            // when speaker s alone is more likely than not. For two speakers, 0.9 and 0.1 give the
            // first ln 1.62 = 0.48, while 0.9 and 0.9 give ln 0.18 = -1.71.
            scores[t * speakers + s] = active - silent + cacheCompressionLn2 + allSilent;
        }
    }
}

void SpeakerCacheCompressor::disableLowScores(std::span<const float> preds, std::span<float> scores,
                                              std::size_t frameCount, int minPosScores) const {
    const std::size_t speakers = parameters_.numSpeakers;
    // All good frames are counted before anything is disabled, so the decision does not depend on
    // frame order.
    positives_.assign(speakers, 0);
    for (std::size_t i = 0; i < frameCount * speakers; ++i) {
        if (preds[i] > 0.5f && scores[i] > 0.0f) {
            ++positives_[i % speakers];
        }
    }
    for (std::size_t i = 0; i < frameCount * speakers; ++i) {
        if (!(preds[i] > 0.5f)) {
            // Also reached for a NaN prediction, since the comparison is negated.
            scores[i] = cacheMinusInfinity;
        } else if (!(scores[i] > 0.0f) && positives_[i % speakers] >= minPosScores) {
            // A speaker with few good frames keeps its weak ones.
            scores[i] = cacheMinusInfinity;
        }
    }
}

void SpeakerCacheCompressor::boostTopKScores(std::span<float> scores, std::size_t frameCount, int k,
                                             float bonus) const {
    const std::size_t speakers = parameters_.numSpeakers;
    if (k <= 0 || frameCount == 0) {
        return;
    }
    const std::size_t capacity = std::min(static_cast<std::size_t>(k), frameCount);
    for (std::size_t s = 0; s < speakers; ++s) {
        ranked_.clear();
        for (std::size_t t = 0; t < frameCount; ++t) {
            const float score = scores[t * speakers + s];
            // Disabled frames must not use up places in the ranking.
            if (score != cacheMinusInfinity) {
                offer(ranked_, capacity, score, t);
            }
        }
        // Bonuses are added only after the ranking is complete, so they cannot influence it.
        for (const RankedScore& chosen : ranked_) {
            scores[chosen.index * speakers + s] += bonus;
        }
    }
}

SpeakerCacheCompressor::TopK SpeakerCacheCompressor::topKIndices(std::span<const float> scores,
                                                                 std::size_t frameCount, int k) const {
    TopK top;
    selectTopK(scores, frameCount, k, top);
    return top;
}

void SpeakerCacheCompressor::selectTopK(std::span<const float> scores, std::size_t frameCount, int k,
                                        TopK& top) const {
    const std::size_t speakers = parameters_.numSpeakers;
    const std::size_t slots = static_cast<std::size_t>(std::max(k, 0));
    top.indices.clear();
    top.isDisabled.clear();
    // Leaves both lists empty. compress sizes scores_ to fit, so there this happens only with a
    // cache length of 0, when its copy loop does not run.
    if (speakers == 0 || scores.size() < frameCount * speakers || slots == 0) {
        return;
    }
    // Flattened speaker-major: frame t of speaker s at s × frameCount + t, offered in that order.
    const std::size_t capacity = std::min(frameCount * speakers, slots);
    ranked_.clear();
    for (std::size_t s = 0; s < speakers; ++s) {
        for (std::size_t t = 0; t < frameCount; ++t) {
            offer(ranked_, capacity, scores[t * speakers + s], s * frameCount + t);
        }
    }
    // maxIndex marks an unfilled slot, so it has to exceed every flattened index: then it sorts
    // last and is not mistaken for a frame.
    const auto empty = static_cast<std::size_t>(parameters_.maxIndex);
    top.indices.assign(slots, empty);
    top.isDisabled.assign(slots, false);
    std::size_t filled = 0;
    for (const RankedScore& chosen : ranked_) {
        // Disabled scores may enter the ranking when there are too few others; their slots stay
        // empty and end up as silence.
        if (chosen.score != cacheMinusInfinity) {
            top.indices[filled++] = chosen.index;
        }
    }
    // Grouped by speaker, each in time order, each block ending with its silence frames.
    std::sort(top.indices.begin(), top.indices.end());

    const std::size_t silenceFrames =
        static_cast<std::size_t>(std::max(parameters_.silenceFramesPerSpeaker, 0));
    const std::size_t firstSilence = frameCount >= silenceFrames ? frameCount - silenceFrames : 0;
    for (std::size_t i = 0; i < slots; ++i) {
        std::size_t& entry = top.indices[i];
        if (entry != empty) {
            // Drops the speaker part: with 10 frames, index 13 is frame 3 of speaker 1. With 2
            // silence frames, index 18 is frame 8, which lies in the silence rows and is disabled.
            entry %= frameCount;
            if (entry < firstSilence) {
                continue;
            }
        }
        top.isDisabled[i] = true;
        // A placeholder in range; compress checks isDisabled before it uses the index.
        entry = 0;
    }
}

} // namespace sonqua
