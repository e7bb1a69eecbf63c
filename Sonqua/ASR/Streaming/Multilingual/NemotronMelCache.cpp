/*
 * Copies mel frames between [1, bands, frames] float arrays, writing band f, frame j of the result
 * at f * frames + j. prepend lays the carried frames and the new chunk's into one encoder input;
 * extract cuts off the end of a chunk, which the caller hands to the next prepend. Both check
 * sizes and shapes before they read, and both fill a new array, so the inputs stay as they were.
 */
#include "Sonqua/ASR/Streaming/Multilingual/NemotronMelCache.h"

#include <algorithm>

#include "Sonqua/ASR/Streaming/Rank3FloatReader.h"
#include "Sonqua/Shared/Recognition/ASRError.h"

namespace sonqua {

using platform::MultiArray;
using platform::MultiArrayDataType;

namespace {

// A mel array the copies below can read: [1, at least `features` bands, frames], float.
void requireMel(const MultiArray& mel, std::int64_t features) {
    // canRead comes first, so the band count is read only from an array the reader accepts. Extra
    // bands pass, but only the first `features` are copied.
    if (!Rank3FloatReader::canRead(mel) || mel.shape()[1] < static_cast<std::size_t>(features)) {
        throw ASRError::processingFailed(
            "Mel features must be a float array of shape [1, mel_features, frames]");
    }
}

// Cast unchecked, −1 would become the largest std::size_t and upset the std::min limits below.
std::size_t melSize(std::int64_t value) {
    if (value < 0) {
        throw ASRError::processingFailed("Mel sizes must not be negative");
    }
    return static_cast<std::size_t>(value);
}

} // namespace

std::shared_ptr<MultiArray> NemotronMelCache::prepend(const MultiArray* melCache, const MultiArray& chunkMel,
                                                      std::int64_t totalMelFrames, std::int64_t melFeatures,
                                                      std::int64_t preEncodeCache) {
    const std::size_t features = melSize(melFeatures);
    const std::size_t total = melSize(totalMelFrames);
    const std::size_t cacheStart = melSize(preEncodeCache);
    requireMel(chunkMel, melFeatures);
    auto out = MultiArray::make({1, features, total}, MultiArrayDataType::float32);
    float* values = out->data<float>();
    if (melCache) {
        requireMel(*melCache, melFeatures);
        const Rank3FloatReader cache(*melCache);
        // A cache longer than the array (never made here) is cut to fit.
        const std::size_t frames = std::min(cache.columns(), total);
        // Cached frames start at column 0 even when there are fewer than preEncodeCache. The chunk
        // is copied afterwards, so it wins wherever a longer cache reaches past preEncodeCache.
        for (std::size_t f = 0; f < features; ++f) {
            for (std::size_t j = 0; j < frames; ++j) {
                values[f * total + j] = cache.at(f, j);
            }
        }
    }
    const Rank3FloatReader chunk(chunkMel);
    // The first test keeps the unsigned total - cacheStart from wrapping. With total 10, start 3
    // and a chunk of 9 frames, 7 are copied and the last 2 dropped; a chunk of 5 fills columns 3
    // to 7.
    const std::size_t frames = cacheStart >= total ? 0 : std::min(total - cacheStart, chunk.columns());
    for (std::size_t f = 0; f < features; ++f) {
        for (std::size_t j = 0; j < frames; ++j) {
            values[f * total + cacheStart + j] = chunk.at(f, j);
        }
    }
    return out;
}

std::shared_ptr<MultiArray> NemotronMelCache::extract(const MultiArray& chunkMel, std::int64_t melFeatures,
                                                      std::int64_t preEncodeCache) {
    const std::size_t features = melSize(melFeatures);
    requireMel(chunkMel, melFeatures);
    const Rank3FloatReader chunk(chunkMel);
    const std::size_t m = chunk.columns();
    // With 10 frames and preEncodeCache 3, n is 3 and columns 7 to 9 are kept; a chunk of 2 frames
    // is kept whole. As n never exceeds m, m - n cannot wrap.
    const std::size_t n = std::min(m, melSize(preEncodeCache));
    auto out = MultiArray::make({1, features, n}, MultiArrayDataType::float32);
    float* values = out->data<float>();
    for (std::size_t f = 0; f < features; ++f) {
        for (std::size_t j = 0; j < n; ++j) {
            values[f * n + j] = chunk.at(f, m - n + j);
        }
    }
    return out;
}

} // namespace sonqua
