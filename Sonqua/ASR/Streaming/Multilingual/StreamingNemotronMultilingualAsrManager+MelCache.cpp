/*
 * Lines up mel frames so that a chunk is encoded with context from the one before, and records
 * timing and language for tokens. The static pair does the copying on plain arguments: one builds
 * an array of fixed width, with cached columns at the left and the chunk from column
 * `preEncodeCache` on; the other cuts a chunk's last columns to serve as a later cache. The const
 * wrappers feed them from `config_` and `melCache_` and store nothing, so the caller must keep the
 * extracted cache. Token bookkeeping is separate and writes `accumulatedTokenTimings_` and
 * `firstDetectedLanguage_`.
 */
#include <algorithm>

#include "Sonqua/ASR/ASRError.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"

// The mel context carried from chunk to chunk, and what each emitted token leaves behind.
namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// A mel array the copies below can read: [1, at least `features` bands, frames], float.
void requireMel(const MultiArray& mel, std::int64_t features) {
    if (!Rank3FloatReader::canRead(mel) || mel.shape()[1] < static_cast<std::size_t>(features)) {
        throw ASRError::processingFailed(
            "Mel features must be a float array of shape [1, mel_features, frames]");
    }
}

// Refuses negatives before the cast, which would turn -1 into a huge unsigned size.
std::size_t size(std::int64_t value) {
    if (value < 0) {
        throw ASRError::processingFailed("Mel sizes must not be negative");
    }
    return static_cast<std::size_t>(value);
}

} // namespace

// The chunk is written second, so where a cache is wider than `preEncodeCache` the chunk's columns
// win. With a total of 65 and `preEncodeCache` 9, a 56-frame chunk fills columns 9 to 64, and a
// 60-frame one loses its last four.
std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::prependMelCachePure(
    const MultiArray* melCache, const MultiArray& chunkMel, std::int64_t totalMelFrames,
    std::int64_t melFeatures, std::int64_t preEncodeCache) {
    const std::size_t features = size(melFeatures);
    const std::size_t total = size(totalMelFrames);
    const std::size_t cacheStart = size(preEncodeCache);
    requireMel(chunkMel, melFeatures);
    auto out = MultiArray::make({1, features, total}, MultiArrayDataType::float32);
    float* values = out->data<float>();
    if (melCache) {
        requireMel(*melCache, melFeatures);
        const Rank3FloatReader cache(*melCache);
        // A cache longer than the array (never made here) is cut to fit.
        const std::size_t frames = std::min(cache.columns(), total);
        for (std::size_t f = 0; f < features; ++f) {
            for (std::size_t j = 0; j < frames; ++j) {
                values[f * total + j] = cache.at(f, j);
            }
        }
    }
    const Rank3FloatReader chunk(chunkMel);
    // The test comes first because `total - cacheStart` is unsigned and would wrap around when the
    // cache region is wider than the array.
    const std::size_t frames = cacheStart >= total ? 0 : std::min(total - cacheStart, chunk.columns());
    for (std::size_t f = 0; f < features; ++f) {
        for (std::size_t j = 0; j < frames; ++j) {
            values[f * total + cacheStart + j] = chunk.at(f, j);
        }
    }
    return out;
}

std::shared_ptr<MultiArray> StreamingNemotronMultilingualAsrManager::extractMelCachePure(
    const MultiArray& chunkMel, std::int64_t melFeatures, std::int64_t preEncodeCache) {
    const std::size_t features = size(melFeatures);
    requireMel(chunkMel, melFeatures);
    const Rank3FloatReader chunk(chunkMel);
    const std::size_t m = chunk.columns();
    // A chunk of 56 frames with `preEncodeCache` 9 yields columns 47 to 55; a chunk of 5 frames
    // yields all 5, so the result can be narrower than the cache region.
    const std::size_t n = std::min(m, size(preEncodeCache));
    auto out = MultiArray::make({1, features, n}, MultiArrayDataType::float32);
    float* values = out->data<float>();
    for (std::size_t f = 0; f < features; ++f) {
        for (std::size_t j = 0; j < n; ++j) {
            values[f * n + j] = chunk.at(f, m - n + j);
        }
    }
    return out;
}

std::shared_ptr<MultiArray>
StreamingNemotronMultilingualAsrManager::prependMelCache(const MultiArray& chunkMel) const {
    return prependMelCachePure(melCache_.get(), chunkMel, config_.totalMelFrames, config_.melFeatures,
                               config_.preEncodeCache);
}

std::shared_ptr<MultiArray>
StreamingNemotronMultilingualAsrManager::extractMelCache(const MultiArray& chunkMel) const {
    return extractMelCachePure(chunkMel, config_.melFeatures, config_.preEncodeCache);
}

void StreamingNemotronMultilingualAsrManager::appendTokenTiming(std::int64_t tokenId,
                                                                std::int64_t frameInChunk) {
    // The bias sees language tags too, so this stays ahead of the early return below.
    if (vocabularyBias_) {
        vocabularyBias_->observe(tokenId);
    }
    if (config_.langTagTokenIds.contains(tokenId)) {
        return;
    }
    // Frame 3 of a chunk whose base is 10 is frame 13: it starts at 1.04 and ends at 1.12.
    const std::int64_t frame = frameInChunk + absoluteFrameBase_;
    const double start = static_cast<double>(frame) * 0.08;
    TokenTiming timing;
    timing.token = tokenizer_ ? tokenizer_->rawToken(tokenId).value_or("") : "";
    timing.tokenId = tokenId;
    timing.startTime = start;
    timing.endTime = start + 0.08;
    timing.confidence = 1.0f;
    accumulatedTokenTimings_.push_back(std::move(timing));
}

std::optional<std::string>
StreamingNemotronMultilingualAsrManager::tokenizerPiece(std::int64_t tokenId) const {
    if (!tokenizer_) {
        return std::nullopt;
    }
    const std::int64_t ids[] = {tokenId};
    auto decoded = tokenizer_->decode(ids);
    // A detected language wins over text: `de` comes back as `<de>`, the bracketed form that
    // noteLanguageTag strips again.
    if (decoded.detectedLanguage) {
        return "<" + *decoded.detectedLanguage + ">";
    }
    if (!decoded.text.empty()) {
        return decoded.text;
    }
    return std::nullopt;
}

void StreamingNemotronMultilingualAsrManager::noteLanguageTag(std::int64_t tokenId) {
    if (!config_.langTagTokenIds.contains(tokenId)) {
        return;
    }
    auto piece = tokenizerPiece(tokenId);
    if (!piece) {
        return;
    }
    // Later tags leave the first one in place.
    if (!firstDetectedLanguage_) {
        firstDetectedLanguage_ = NemotronMultilingualTokenizer::stripAngleBrackets(*piece);
    }
}

} // namespace sonqua
