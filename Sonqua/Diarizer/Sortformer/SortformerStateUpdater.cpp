/*
 * Moves embeddings and predictions through the streaming state after a model run: chunk core to
 * FIFO, FIFO overflow to speaker cache, and an overfull cache through the compressor.
 * streamingUpdate drives it all and checks every length before it touches the embeddings, so a
 * short model output cannot leave a half-moved chunk behind. Embeddings and predictions travel in
 * step, frame for frame, because checkState rejects a state in which their sizes disagree. The
 * compressor's output buffers are swapped with the state's, so both sets keep circulating between
 * calls.
 */
#include "Sonqua/Diarizer/Sortformer/SortformerStateUpdater.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "Sonqua/Diarizer/Sortformer/SortformerError.h"

namespace sonqua {

namespace {

// Clamps before the conversion, since a negative int would turn into a huge size_t.
std::size_t sortformerCount(int value) {
    return static_cast<std::size_t>(std::max(value, 0));
}

SpeakerCacheCompressor::Parameters sortformerCompressionParameters(const SortformerConfig& config) {
    SpeakerCacheCompressor::Parameters parameters;
    parameters.numSpeakers = sortformerCount(config.numSpeakers);
    parameters.embeddingDims = sortformerCount(config.preEncoderDims);
    parameters.cacheLength = config.spkcacheLen;
    parameters.silenceFramesPerSpeaker = config.spkcacheSilFramesPerSpk;
    parameters.predScoreThreshold = config.predScoreThreshold;
    parameters.scoresBoostLatest = config.scoresBoostLatest;
    parameters.strongBoostRate = config.strongBoostRate;
    parameters.weakBoostRate = config.weakBoostRate;
    parameters.minPosScoresRate = config.minPosScoresRate;
    parameters.maxIndex = config.maxIndex;
    return parameters;
}

template <class Values> void appendRange(std::vector<float>& to, const Values& from) {
    to.insert(to.end(), from.begin(), from.end());
}

} // namespace

// The compressor's constructor throws std::invalid_argument for zero speakers or dimensions, so
// dims_ and speakers_ are nonzero in any updater that exists, and streamingUpdate can divide by
// dims_.
SortformerStateUpdater::SortformerStateUpdater(const SortformerConfig& config)
    : config_(config), dims_(sortformerCount(config.preEncoderDims)),
      speakers_(sortformerCount(config.numSpeakers)), compressor_(sortformerCompressionParameters(config)) {
    // The compression's output becomes the cache, whose room is then that of the state's own.
    const std::size_t cacheFrames = sortformerCount(config.spkcacheLen + config.spkcacheUpdatePeriod);
    compressed_.embs.reserve(cacheFrames * dims_);
    compressed_.preds.reserve(cacheFrames * speakers_);
    // A pop can take the whole FIFO just after a chunk has joined it, hence room for both lengths.
    poppedPreds_.reserve(sortformerCount(config.fifoLen + config.chunkLen) * speakers_);
}

// The spans and erasures in streamingUpdate are computed from the length fields, so these must
// agree with the vectors. A state after cleanup() fails here, its silence mean being empty.
void SortformerStateUpdater::checkState(const SortformerStreamingState& state) const {
    const bool fits =
        state.spkcache.size() == state.spkcacheLength * dims_ &&
        state.fifo.size() == state.fifoLength * dims_ && state.meanSilenceEmbedding.size() == dims_ &&
        (!state.fifoPreds || state.fifoPreds->size() == state.fifoLength * speakers_) &&
        (!state.spkcachePreds || state.spkcachePreds->size() == state.spkcacheLength * speakers_);
    if (!fits) {
        throw SortformerError::invalidStateError("the streaming state does not fit the configuration");
    }
}

StreamingUpdateResult SortformerStateUpdater::streamingUpdate(SortformerStreamingState& state,
                                                              std::span<const float> chunk,
                                                              std::span<const float> preds, int leftContext,
                                                              int rightContext) {
    checkState(state);
    if (leftContext < 0 || rightContext < 0) {
        throw SortformerError::invalidStateError(
            fmt::format("negative chunk context: left {}, right {}", leftContext, rightContext));
    }
    // Predictions are laid out as C cache frames, F FIFO frames, then the chunk's left context,
    // core and right context. With C = 10, F = 5, left = 1, core = 6 and right = 2, B is 16,
    // confirmed covers frames 16 to 21 and tentative 22 to 23.
    const std::size_t S = speakers_;
    const std::size_t D = dims_;
    const std::size_t C = state.spkcacheLength;
    const std::size_t F = state.fifoLength;
    const auto left = static_cast<std::size_t>(leftContext);
    const auto right = static_cast<std::size_t>(rightContext);

    // FIFO frames always carry the model's newest predictions.
    if (F > 0) {
        if (preds.size() < (C + F) * S) {
            throw SortformerError::insufficientPredsLengthError(fmt::format(
                "Not enough predictions for FIFO in streaming update: {} > {}", (C + F) * S, preds.size()));
        }
        const auto fresh = preds.subspan(C * S, F * S);
        // Older FIFO predictions are overwritten, not averaged: each run has seen more context for
        // these frames.
        if (state.fifoPreds) {
            state.fifoPreds->assign(fresh.begin(), fresh.end());
        } else {
            state.fifoPreds.emplace(fresh.begin(), fresh.end());
        }
    }

    // The core of the chunk; the contexts' embeddings are dropped.
    const std::size_t chunkFrames = chunk.size() / D;
    // Guards the unsigned subtraction below against wrapping. A chunk of exactly left + right
    // frames passes with an empty core.
    if (chunkFrames < left + right) {
        throw SortformerError::insufficientChunkLengthError(fmt::format(
            "Not enough chunk embeddings for streaming update: {} > {}", (left + right) * D, chunk.size()));
    }
    const std::size_t core = chunkFrames - left - right;
    const auto coreEmbeddings = chunk.subspan(left * D, core * D);

    const std::size_t B = C + F + left;
    // One test covers core and right context; the inner one only picks the message. It also
    // guarantees that every later slice of preds is in range.
    if (preds.size() < (B + core + right) * S) {
        if (preds.size() >= (B + core) * S) {
            throw SortformerError::insufficientPredsLengthError(
                fmt::format("Not enough predictions for tentative predictions in streaming update: {} > {}",
                            (B + core + right) * S, preds.size()));
        }
        throw SortformerError::insufficientPredsLengthError(fmt::format(
            "Not enough predictions for chunk in streaming update: {} > {}", (B + core) * S, preds.size()));
    }
    StreamingUpdateResult result;
    result.numSpeakers = config_.numSpeakers;
    const auto confirmed = preds.subspan(B * S, core * S);
    result.confirmed.assign(confirmed.begin(), confirmed.end());
    const auto tentative = preds.subspan((B + core) * S, right * S);
    result.tentative.assign(tentative.begin(), tentative.end());

    // From here on the state's embeddings change. The right context is not stored: its frames are
    // only reported as tentative.
    appendRange(state.fifo, coreEmbeddings);
    state.fifoLength += core;
    if (state.fifoPreds) {
        appendRange(*state.fifoPreds, confirmed);
    } else {
        state.fifoPreds.emplace(confirmed.begin(), confirmed.end());
    }

    const std::size_t fifoCapacity = sortformerCount(config_.fifoLen);
    // A FIFO filled exactly to capacity still stays as it is, and the cache is left alone.
    if (state.fifoLength <= fifoCapacity) {
        return result;
    }
    // At least the overflow, normally a whole update period.
    const std::size_t pop =
        std::min(state.fifoLength,
                 std::max(state.fifoLength - fifoCapacity, sortformerCount(config_.spkcacheUpdatePeriod)));
    // With a capacity of 40, 46 frames held and an update period of 30, pop is max(6, 30) = 30 and
    // 16 frames remain; a period of 100 would empty the FIFO. This span views state.fifo, so it
    // has to be used before the erase below.
    const auto poppedEmbeddings = std::span<const float>(state.fifo).first(pop * D);
    // A copy, because the predictions are still needed after they are erased from the FIFO.
    // fifoPreds holds a value by now, set just above if it was absent.
    poppedPreds_.assign(state.fifoPreds->begin(),
                        state.fifoPreds->begin() + static_cast<std::ptrdiff_t>(pop * S));
    // Runs before the compression, so the silence slots written there already reflect the frames
    // popped now.
    updateSilenceProfile(state, poppedEmbeddings, poppedPreds_, pop);
    appendRange(state.spkcache, poppedEmbeddings);
    state.fifo.erase(state.fifo.begin(), state.fifo.begin() + static_cast<std::ptrdiff_t>(pop * D));
    state.fifoPreds->erase(state.fifoPreds->begin(),
                           state.fifoPreds->begin() + static_cast<std::ptrdiff_t>(pop * S));
    state.fifoLength -= pop;
    state.spkcacheLength += pop;
    // Once present, the cache's predictions are no longer refreshed from the model; they only grow
    // here and shrink in the compression.
    if (state.spkcachePreds) {
        appendRange(*state.spkcachePreds, poppedPreds_);
    }

    if (state.spkcacheLength > sortformerCount(config_.spkcacheLen)) {
        if (!state.spkcachePreds) {
            // The model's current predictions for the frames that were in the cache on entry.
            std::vector<float> cachePreds;
            // This buffer is swapped into compressed_ below, so it takes over the same capacity.
            cachePreds.reserve(compressed_.preds.capacity());
            // Cached frames first, then the popped ones, the order in which their embeddings stand
            // in spkcache.
            appendRange(cachePreds, preds.first(C * S));
            appendRange(cachePreds, poppedPreds_);
            state.spkcachePreds = std::move(cachePreds);
        }
        compressSpkcache(state);
    }
    return result;
}

void SortformerStateUpdater::updateSilenceProfile(SortformerStreamingState& state,
                                                  std::span<const float> embs, std::span<const float> preds,
                                                  std::size_t frameCount) const {
    for (std::size_t t = 0; t < frameCount; ++t) {
        float sum = 0.0f;
        for (std::size_t s = 0; s < speakers_; ++s) {
            sum += preds[t * speakers_ + s];
        }
        // Written as a negation so that a NaN sum counts as not silent and stays out of the mean.
        if (!(sum < config_.silenceThreshold)) {
            continue;
        }
        const auto count = static_cast<float>(state.silenceFrameCount);
        const float* embedding = embs.data() + t * dims_;
        for (std::size_t i = 0; i < dims_; ++i) {
            float& mean = state.meanSilenceEmbedding[i];
            // Incremental mean, which needs only the count and no past frames: a mean of 2 over 3
            // frames and a new value of 6 give (2 × 3 + 6) / 4 = 3.
            mean = (mean * count + embedding[i]) / (count + 1.0f);
        }
        ++state.silenceFrameCount;
    }
}

void SortformerStateUpdater::compressSpkcache(SortformerStreamingState& state) {
    // streamingUpdate fills the predictions before calling, so this only guards the dereference
    // below.
    if (!state.spkcachePreds) {
        return;
    }
    compressor_.compress(state.spkcache, *state.spkcachePreds, state.spkcacheLength,
                         state.meanSilenceEmbedding, compressed_);
    // The old buffers become the next compression's work space.
    std::swap(state.spkcache, compressed_.embs);
    std::swap(*state.spkcachePreds, compressed_.preds);
    // The compressor writes exactly this many frames, padding with silence, so the length matches
    // the swapped buffers and the next checkState passes.
    state.spkcacheLength = sortformerCount(config_.spkcacheLen);
}

std::vector<float> SortformerStateUpdater::applySigmoid(std::span<const float> logits) {
    std::vector<float> probabilities(logits.size());
    // A logit of 0 gives 0.5. For a very negative one the exponential overflows to infinity and
    // the result is 0.
    std::transform(logits.begin(), logits.end(), probabilities.begin(),
                   [](float x) { return 1.0f / (1.0f + std::exp(-x)); });
    return probabilities;
}

} // namespace sonqua
