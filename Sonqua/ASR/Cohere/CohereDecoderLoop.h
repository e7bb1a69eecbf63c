#pragma once

#include <cstddef>
#include <memory>
#include <span>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "Sonqua/ASR/Cohere/CohereAsrConfig.h"

namespace platform {
class Model;
class MultiArray;
} // namespace platform

namespace sonqua {

// Cohere's greedy decoding with an external key/value cache: the ten prompt tokens are fed one per
// step, then each step's best token, the caches each step returns going back in unchanged at the
// next, until the end token or the step budget.
struct CohereDecoderLoop {
    CohereDecoderLoop() = delete;

    struct Settings {
        CohereAsrConfig::Language language = CohereAsrConfig::Language::english;
        int maxNewTokens = 0;
        // 1 means none.
        float repetitionPenalty = 1.0f;
        // Below 1 means none.
        int noRepeatNgram = 0;
        // Whether the self-attention mask has all 108 positions (masking those after the step) or only
        // the step's + 1.
        bool useStaticSelfMask = true;
    };

    // The generated ids, without the prompt and the end token. Throws CohereAsrError.decodingFailed
    // for a step without "logits" or without a layer's updated caches; the runtime's errors pass
    // through.
    static std::vector<int> decode(const platform::Model& decoder,
                                   const std::shared_ptr<platform::MultiArray>& encoderHidden,
                                   std::size_t encoderValidFrames, const Settings& settings);

    // The type the decoder declares for "k_cache_0", Float16 when it declares none.
    static platform::MultiArrayDataType cacheType(const platform::Model& decoder);

    // Additive masks: 0 where attention is allowed, −10000 where it is not.
    static std::shared_ptr<platform::MultiArray> buildCrossAttentionMask(std::size_t encoderSeqLen,
                                                                         std::size_t encoderValid,
                                                                         platform::MultiArrayDataType type);
    static std::shared_ptr<platform::MultiArray> buildSelfAttentionMask(std::size_t step, bool useStatic,
                                                                        platform::MultiArrayDataType type);

    // Each distinct id of the history that indexes the scores, once: a score ≥ 0 divided by the
    // penalty, a negative one multiplied. Nothing for a penalty of exactly 1 or no history.
    static void applyRepetitionPenalty(std::span<float> scores, std::span<const int> history, float penalty);
    // Bans (−1e9) every token that would repeat an n-gram of the history; n = 1 bans the whole history.
    static void applyNoRepeatNgram(std::span<float> scores, std::span<const int> history, int n);
};

} // namespace sonqua
