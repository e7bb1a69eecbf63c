/*
 * Advances the streaming state by one chunk. The chunk's core frames join the FIFO, the oldest
 * FIFO frames move on into the speaker cache, and a cache that would overflow is rebuilt by
 * SpeakerCacheCompressor. All size checks come before the first write to the state, so a rejected
 * chunk leaves it as it was. The work buffers belong to the updater and are reused, so calls to
 * update on one object must not overlap. The single compression steps are exposed too: the static
 * ones start from a shared compressor, the others use the updater's own.
 */
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StateUpdater.h"

#include <algorithm>

#include <fmt/format.h>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Error.h"

namespace sonqua {

namespace {

constexpr std::size_t updaterDims = Nemotron3Config::preEncoderDims;
constexpr std::size_t updaterSpeakers = Nemotron3Config::numSpeakers;
constexpr std::size_t updaterUpsample = Nemotron3Config::upsampleFactor;

std::size_t capacityFrames(int frames) {
    // A negative count means no frames; casting it directly would wrap to a huge capacity.
    return static_cast<std::size_t>(std::max(frames, 0));
}

void requireValues(std::string_view what, std::size_t available, std::size_t needed) {
    // Surplus values pass, since only the needed part is read: with 4 needed, 3 throw and 5 are
    // accepted.
    if (available < needed) {
        throw Nemotron3Error::invalidState(
            fmt::format("{} holds {} values, expected at least {}", what, available, needed));
    }
}

template <class Range> void appendValues(std::vector<float>& to, const Range& from) {
    to.insert(to.end(), from.begin(), from.end());
}

SpeakerCacheCompressor::Parameters nemotron3CompressionParameters(const Nemotron3Config& config) {
    SpeakerCacheCompressor::Parameters parameters;
    parameters.numSpeakers = updaterSpeakers;
    parameters.embeddingDims = updaterDims;
    // The number of frames a compression writes. The update relies on it when it swaps the result
    // into the state, whose buffers must keep exactly this capacity.
    parameters.cacheLength = config.spkcacheLen;
    parameters.silenceFramesPerSpeaker = config.spkcacheSilFramesPerSpk;
    parameters.predScoreThreshold = config.predScoreThreshold;
    parameters.scoresBoostLatest = config.scoresBoostLatest;
    parameters.strongBoostRate = config.strongBoostRate;
    parameters.weakBoostRate = config.weakBoostRate;
    parameters.minPosScoresRate = config.minPosScoresRate;
    parameters.maxIndex = Nemotron3Config::maxIndex;
    return parameters;
}

// The steps that need only the speaker count.
const SpeakerCacheCompressor& nemotron3SpeakerSteps() {
    // Any configuration would serve, as the speaker count is the same constant in all of them.
    // Built on first use and then shared by all callers, so it stays const.
    static const SpeakerCacheCompressor steps(nemotron3CompressionParameters(Nemotron3Config::offline()));
    return steps;
}

} // namespace

// The compressor is built from the member config_, because the parameter has been moved from by
// then; this depends on config_ being declared before compressor_. The silence embedding's length
// is not checked here but in each update.
Nemotron3StateUpdater::Nemotron3StateUpdater(Nemotron3Config config, std::vector<float> silenceEmbedding)
    : config_(std::move(config)), silenceEmbedding_(std::move(silenceEmbedding)),
      compressor_(nemotron3CompressionParameters(config_)) {}

void Nemotron3StateUpdater::compressSpkcache(std::span<const float> embs, std::span<const float> preds,
                                             std::size_t frameCount, Compressed& into) const {
    compressor_.compress(embs, preds, frameCount, silenceEmbedding_, into);
}

std::vector<float> Nemotron3StateUpdater::logPredScores(std::span<const float> preds,
                                                        std::size_t frameCount) const {
    std::vector<float> scores;
    compressor_.logPredScores(preds, frameCount, scores);
    return scores;
}

void Nemotron3StateUpdater::disableLowScores(std::span<const float> preds, std::span<float> scores,
                                             std::size_t frameCount, int minPosScores) {
    nemotron3SpeakerSteps().disableLowScores(preds, scores, frameCount, minPosScores);
}

void Nemotron3StateUpdater::boostTopKScores(std::span<float> scores, std::size_t frameCount, int k,
                                            float scaleFactor) {
    // Its work list is the one shared piece of the steps; a local copy keeps callers apart.
    SpeakerCacheCompressor steps = nemotron3SpeakerSteps();
    // A scaleFactor of 2 adds 2 × 0.6931472, about 1.386, to each chosen score.
    steps.boostTopKScores(scores, frameCount, k, scaleFactor * 0.6931472f);
}

Nemotron3StateUpdater::TopK Nemotron3StateUpdater::topKIndices(std::span<const float> scores,
                                                               std::size_t frameCount, int k) const {
    return compressor_.topKIndices(scores, frameCount, k);
}

Nemotron3ChunkResult Nemotron3StateUpdater::update(Nemotron3StreamingState& state,
                                                   std::span<const float> chunkEmbeddings,
                                                   std::int64_t chunkEncLength,
                                                   std::span<const float> predictions,
                                                   std::span<const float> highResPredictions, std::int64_t lc,
                                                   std::int64_t rc) const {
    const std::size_t cacheCapacity = capacityFrames(config_.spkcacheLen);
    const std::size_t fifoCapacity = capacityFrames(config_.fifoLen);
    // The buffers must have exactly the configured capacity, and the lengths must lie within it:
    // the copies and zero fills below depend on both to stay in bounds.
    if (state.spkcache.size() != cacheCapacity * updaterDims ||
        state.spkcachePreds.size() != cacheCapacity * updaterSpeakers ||
        state.fifo.size() != fifoCapacity * updaterDims ||
        state.fifoPreds.size() != fifoCapacity * updaterSpeakers || state.spkcacheLength > cacheCapacity ||
        state.fifoLength > fifoCapacity) {
        throw Nemotron3Error::invalidState("the streaming state does not fit the configuration");
    }
    // Signed arithmetic lets contexts larger than the chunk show up as a negative capacity, which
    // is rejected before anything is cast to an unsigned type.
    const std::int64_t coreCapacity = config_.chunkEncFrames() - lc - rc;
    if (lc < 0 || rc < 0 || chunkEncLength < 0 || coreCapacity < 0) {
        throw Nemotron3Error::invalidState(
            fmt::format("a chunk of {} frames with contexts {} and {} does not fit the configuration",
                        chunkEncLength, lc, rc));
    }
    // Checked even for a chunk that will not compress, so a short embedding fails at the first
    // update and not later, when the FIFO has already been rewritten.
    requireValues("learnable_sil_emb", silenceEmbedding_.size(), updaterDims);

    // The core frames of the chunk: lc ..< lc + v.
    const auto v =
        static_cast<std::size_t>(std::min(std::max<std::int64_t>(chunkEncLength - lc, 0), coreCapacity));
    // With chunkEncLength 9, lc 1 and a core capacity of 6, v is min(8, 6) = 6 and the frames past
    // the core are ignored; with chunkEncLength 1 there is no core and v is 0.
    const std::size_t left = static_cast<std::size_t>(lc);
    const std::size_t m = state.spkcacheLength;
    const std::size_t c = state.fifoLength;
    // The model's rows run cache, FIFO, left context, core. With m = 3, c = 2 and left = 1 the
    // core starts at row 6.
    const std::size_t coreStart = m + c + left;
    // Rows for the right context are not demanded, because nothing here reads them.
    requireValues("speaker_preds", predictions.size(), (coreStart + v) * updaterSpeakers);
    requireValues("speaker_preds_10ms", highResPredictions.size(),
                  (coreStart + v) * updaterUpsample * updaterSpeakers);
    requireValues("chunk_pre_encode_embs", chunkEmbeddings.size(), (left + v) * updaterDims);

    Nemotron3ChunkResult result;
    result.probabilities.assign(highResPredictions.begin() + coreStart * updaterUpsample * updaterSpeakers,
                                highResPredictions.begin() +
                                    (coreStart + v) * updaterUpsample * updaterSpeakers);
    result.frameCount = static_cast<std::int64_t>(v * updaterUpsample);
    result.numSpeakers = static_cast<std::int64_t>(updaterSpeakers);

    // The FIFO with the core appended; its predictions are the model's fresh ones, not the stored ones.
    std::vector<float>& workEmbs = scratch_.fifoEmbs;
    std::vector<float>& workPreds = scratch_.fifoPreds;
    workEmbs.clear();
    workPreds.clear();
    appendValues(workEmbs, std::span(state.fifo).first(c * updaterDims));
    appendValues(workEmbs, chunkEmbeddings.subspan(left * updaterDims, v * updaterDims));
    // Skips the m cache rows, and the next append skips the left context, so that row i of
    // workPreds describes the same frame as row i of workEmbs.
    appendValues(workPreds, predictions.subspan(m * updaterSpeakers, c * updaterSpeakers));
    appendValues(workPreds, predictions.subspan(coreStart * updaterSpeakers, v * updaterSpeakers));
    const std::size_t n = c + v;

    std::size_t pop = 0;
    if (v == 0) {
        // A chunk that adds nothing moves the whole FIFO on.
        pop = c;
    } else if (n > fifoCapacity) {
        const std::size_t period = capacityFrames(config_.spkcacheUpdatePeriod);
        // At least a whole period leaves at once, so overflows come less often. With capacity 10,
        // period 4, c = 8 and v = 5, n is 13 and pop is max(4, 3) = 4, leaving 9. The outer min
        // covers a period longer than n; popping at least n − fifoCapacity makes the rest fit.
        pop = std::min(std::max(period, n - fifoCapacity), n);
    }

    const std::size_t kept = n - pop;
    std::copy(workEmbs.begin() + pop * updaterDims, workEmbs.end(), state.fifo.begin());
    // Clears what the longer FIFO left behind. The state's comparison covers whole buffers, so
    // stale values here would make otherwise equal states differ.
    std::fill(state.fifo.begin() + kept * updaterDims, state.fifo.end(), 0.0f);
    std::copy(workPreds.begin() + pop * updaterSpeakers, workPreds.end(), state.fifoPreds.begin());
    std::fill(state.fifoPreds.begin() + kept * updaterSpeakers, state.fifoPreds.end(), 0.0f);
    state.fifoLength = kept;

    // These spans point into the scratch buffers, so overwriting the state's FIFO does not touch
    // them, but they would dangle if workEmbs or workPreds grew before the last use below.
    const auto poppedEmbs = std::span(workEmbs).first(pop * updaterDims);
    const auto poppedPreds = std::span(workPreds).first(pop * updaterSpeakers);
    const std::size_t y = m + pop;
    // With capacity 10 and pop = 4, a cache of 8 would reach 12 and is compressed to 10, while a
    // cache of 6 reaches exactly 10 and is only appended to.
    if (y > cacheCapacity) {
        std::vector<float>& embs = scratch_.cacheEmbs;
        std::vector<float>& preds = scratch_.cachePreds;
        embs.clear();
        preds.clear();
        appendValues(embs, std::span(state.spkcache).first(m * updaterDims));
        appendValues(embs, poppedEmbs);
        // Before the first compression the stored predictions were never filled in: the model's are used.
        appendValues(preds, state.spkcacheCompressed
                                ? std::span<const float>(state.spkcachePreds).first(m * updaterSpeakers)
                                : predictions.first(m * updaterSpeakers));
        appendValues(preds, poppedPreds);
        compressSpkcache(embs, preds, y, scratch_.compressed);
        // The old buffers become the next compression's work space.
        std::swap(state.spkcache, scratch_.compressed.embs);
        std::swap(state.spkcachePreds, scratch_.compressed.preds);
        // The cache is full from here on, so each later pop of one frame or more compresses again,
        // then with the stored predictions.
        state.spkcacheLength = cacheCapacity;
        state.spkcacheCompressed = true;
    } else if (pop >= 1) {
        std::copy(poppedEmbs.begin(), poppedEmbs.end(), state.spkcache.begin() + m * updaterDims);
        std::copy(poppedPreds.begin(), poppedPreds.end(), state.spkcachePreds.begin() + m * updaterSpeakers);
        state.spkcacheLength = y;
    }
    return result;
}

} // namespace sonqua
