#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3ChunkResult.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3Config.h"
#include "Sonqua/Diarizer/Nemotron3/Nemotron3StreamingState.h"
#include "Sonqua/Diarizer/SpeakerCacheCompressor.h"

namespace sonqua {

// After each chunk: appends the chunk's core frames to the FIFO, moves the oldest FIFO frames into the
// speaker cache when the FIFO overflows, and when the cache overflows compresses it back to its size,
// keeping per speaker the frames most confidently that speaker alone plus a few learned silence frames.
// Also cuts out the probabilities the diarizer reports for the chunk.
class Nemotron3StateUpdater {
public:
    // Which frames a compression keeps: slot i takes frame indices[i], or silence when isDisabled[i].
    using TopK = SpeakerCacheCompressor::TopK;

    Nemotron3StateUpdater(Nemotron3Config config, std::vector<float> silenceEmbedding);

    const Nemotron3Config& config() const { return config_; }
    const std::vector<float>& silenceEmbedding() const { return silenceEmbedding_; }

    // `predictions` holds numSpeakers values per frame for the speaker-cache frames, the FIFO frames and
    // the chunk's frames (left context first) as they were fed to the model, `highResPredictions` the
    // same with upsampleFactor rows per frame; `chunkEmbeddings` preEncoderDims values per chunk frame.
    // The model's outputs are not trusted: when they are shorter than the frames they must cover, or the
    // state does not fit the configuration, throws Nemotron3Error::invalidState and changes nothing.
    Nemotron3ChunkResult update(Nemotron3StreamingState& state, std::span<const float> chunkEmbeddings,
                                std::int64_t chunkEncLength, std::span<const float> predictions,
                                std::span<const float> highResPredictions, std::int64_t lc,
                                std::int64_t rc) const;

    // The compression (SpeakerCacheCompressor with the learned silence embedding) and its steps;
    // `frameCount` frames of numSpeakers scores or predictions each.
    using Compressed = SpeakerCacheCompressor::Compressed;
    // Writes exactly spkcacheLen frames into `into`, reusing its storage.
    void compressSpkcache(std::span<const float> embs, std::span<const float> preds, std::size_t frameCount,
                          Compressed& into) const;
    std::vector<float> logPredScores(std::span<const float> preds, std::size_t frameCount) const;
    // Scores of inactive frames, and of weak ones of speakers with enough good frames, become −∞.
    static void disableLowScores(std::span<const float> preds, std::span<float> scores,
                                 std::size_t frameCount, int minPosScores);
    // Per speaker, the k best finite scores (earlier frames first on ties) gain scale × ln 2.
    static void boostTopKScores(std::span<float> scores, std::size_t frameCount, int k, float scaleFactor);
    TopK topKIndices(std::span<const float> scores, std::size_t frameCount, int k) const;

private:
    // Work space of the update, kept from chunk to chunk so that a long recording allocates nothing per
    // chunk (fresh megabytes per chunk cost more in page faults than the update itself). It makes an
    // updater, like the diarizer that owns it, one caller at a time.
    struct Scratch {
        std::vector<float> fifoEmbs;
        std::vector<float> fifoPreds;
        std::vector<float> cacheEmbs;
        std::vector<float> cachePreds;
        Compressed compressed;
    };

    Nemotron3Config config_;
    std::vector<float> silenceEmbedding_;
    mutable Scratch scratch_;
    mutable SpeakerCacheCompressor compressor_;
};

} // namespace sonqua
