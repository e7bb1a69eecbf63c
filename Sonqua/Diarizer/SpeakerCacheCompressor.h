#pragma once

#include <cstddef>
#include <span>
#include <vector>

namespace sonqua {

// The speaker-cache compression of the streaming end-to-end diarizers (Sortformer, Nemotron 3): from
// more frames than the cache holds it keeps, per speaker, the frames most confidently that speaker
// alone, favouring the newest, plus a few silence slots filled with a silence embedding the caller
// gives (learned, or a running mean of silent frames). The kept frames come out grouped by speaker,
// each group in time order and ending with its silence slots; empty slots are silence too.
//
// Every selection inserts into a short sorted list (k is at most the cache size) instead of sorting all
// scores, and compares only with < and >, so a NaN from a model output can never break an ordering.
// The work arrays are kept from one compression to the next, so a long recording allocates nothing per
// compression; that makes a compressor one caller at a time.
class SpeakerCacheCompressor {
public:
    struct Parameters {
        std::size_t numSpeakers = 4;
        std::size_t embeddingDims = 512;
        // Frames a compressed cache holds.
        int cacheLength = 188;
        int silenceFramesPerSpeaker = 3;
        float predScoreThreshold = 0.25f;
        float scoresBoostLatest = 0.05f;
        float strongBoostRate = 0.75f;
        float weakBoostRate = 1.5f;
        float minPosScoresRate = 0.5f;
        int maxIndex = 99999;
    };

    // Which frames a compression keeps: slot i takes frame indices[i], or silence when isDisabled[i].
    struct TopK {
        std::vector<std::size_t> indices;
        std::vector<bool> isDisabled;

        friend bool operator==(const TopK&, const TopK&) = default;
    };

    struct Compressed {
        std::vector<float> embs;
        std::vector<float> preds;
    };

    // Throws std::invalid_argument without a speaker or an embedding dimension.
    explicit SpeakerCacheCompressor(Parameters parameters);

    const Parameters& parameters() const { return parameters_; }

    // `frameCount` frames of embeddings and predictions (numSpeakers probabilities each) to exactly
    // cacheLength frames written into `into`, reusing its storage. The frames at cacheLength and after
    // count as the newest. `silenceEmbedding` holds embeddingDims values.
    void compress(std::span<const float> embs, std::span<const float> preds, std::size_t frameCount,
                  std::span<const float> silenceEmbedding, Compressed& into);

    // The steps, over `frameCount` frames of numSpeakers values each.
    // log(p) − log(1 − p) with both clipped at the threshold, plus the log that every speaker is
    // silent and ln 2: high where one speaker is confidently alone.
    void logPredScores(std::span<const float> preds, std::size_t frameCount,
                       std::vector<float>& scores) const;
    // Scores of inactive frames, and of weak ones of speakers with at least `minPosScores` good frames,
    // become −∞.
    void disableLowScores(std::span<const float> preds, std::span<float> scores, std::size_t frameCount,
                          int minPosScores) const;
    // Per speaker, the k best finite scores (earlier frames first on ties) gain `bonus`.
    void boostTopKScores(std::span<float> scores, std::size_t frameCount, int k, float bonus) const;
    TopK topKIndices(std::span<const float> scores, std::size_t frameCount, int k) const;

private:
    struct RankedScore {
        float score;
        std::size_t index;
    };
    // Keeps the `capacity` best entries offered in index order in `kept`, best first; a later entry
    // displaces the worst kept one only with a strictly higher score, so ties keep the earlier entry.
    static void offer(std::vector<RankedScore>& kept, std::size_t capacity, float score, std::size_t index);
    // topKIndices into `top`, reusing its storage.
    void selectTopK(std::span<const float> scores, std::size_t frameCount, int k, TopK& top) const;

    Parameters parameters_;
    std::vector<float> scores_;
    mutable std::vector<RankedScore> ranked_;
    mutable std::vector<int> positives_;
    TopK top_;
};

} // namespace sonqua
