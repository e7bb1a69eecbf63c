/*
 * Runs the decoder model one token at a time and picks the best-scoring id at each step. The loop
 * owns the key/value caches: it passes them in as inputs, takes the updated ones from the outputs
 * and feeds those to the next step. Before the choice, the scores are copied to Float32 and
 * adjusted by the repetition penalty and the n-gram ban, both of which read the history of tokens
 * fed so far. Masks and caches share the element type that the decoder declares for its first key
 * cache.
 */
#include "Sonqua/ASR/Cohere/CohereDecoderLoop.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <string>
#include <unordered_set>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/ASR/Cohere/CohereAsrError.h"

namespace sonqua {

namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// Finite and within the range of Float16, whose largest magnitude is 65504, so the same value can
// be stored in either type of mask.
constexpr double maskedScore = -10000.0;
// Applied only to the Float32 copy of the scores, so it need not fit Float16. Being finite, it
// still beats −∞ in cohereBestToken.
constexpr float bannedScore = -1e9f;
constexpr std::size_t cohereCacheLayers = CohereAsrConfig::numDecoderLayers;

std::shared_ptr<MultiArray> cohereInt32Scalar(std::size_t value) {
    auto array = MultiArray::make({1, 1}, MultiArrayDataType::int32);
    array->data<std::int32_t>()[0] = static_cast<std::int32_t>(value);
    return array;
}

// Every element, in flat order, as a float: one bulk conversion or copy for dense Float16 and
// Float32 arrays.
std::vector<float> copyLogitsFloat32(const MultiArray& logits) {
    std::vector<float> scores(logits.count());
    // A bulk read is right only when the elements lie without gaps; padded strides would put
    // padding into the scores and shift the ids.
    const bool dense = logits.strides() == platform::MultiArrayLayout::denseStrides(logits.shape());
    if (dense && logits.dataType() == MultiArrayDataType::float16) {
        platform::convertHalfToFloat(logits.data<std::uint16_t>(), scores.data(), scores.size());
    } else if (dense && logits.dataType() == MultiArrayDataType::float32) {
        std::copy_n(logits.data<float>(), scores.size(), scores.data());
    } else {
        // Other element types and padded layouts go through number(), one element at a time.
        for (std::size_t i = 0; i < scores.size(); ++i) {
            scores[i] = static_cast<float>(logits.number(i));
        }
    }
    return scores;
}

// The first index of the largest score; a NaN never wins, and nothing above −∞ gives 0.
int cohereBestToken(std::span<const float> scores) {
    int best = 0;
    float bestScore = -std::numeric_limits<float>::infinity();
    for (std::size_t i = 0; i < scores.size(); ++i) {
        // The strict comparison keeps the lowest index on a tie, and it is false for NaN.
        if (scores[i] > bestScore) {
            bestScore = scores[i];
            best = static_cast<int>(i);
        }
    }
    return best;
}

// Builds the model's feature names: kind "k_cache_", layer 3 and suffix "_out" give
// "k_cache_3_out".
std::string cohereLayerName(const char* kind, std::size_t layer, const char* suffix = "") {
    return std::string(kind) + std::to_string(layer) + suffix;
}

} // namespace

platform::MultiArrayDataType CohereDecoderLoop::cacheType(const platform::Model& decoder) {
    const auto& inputs = decoder.modelDescription().inputDescriptionsByName;
    const auto cache = inputs.find("k_cache_0");
    // An input that is declared without an array constraint falls back in the same way as a
    // missing one.
    if (cache == inputs.end() || !cache->second.multiArrayConstraint) {
        return MultiArrayDataType::float16;
    }
    return cache->second.multiArrayConstraint->dataType;
}

std::shared_ptr<MultiArray> CohereDecoderLoop::buildCrossAttentionMask(std::size_t encoderSeqLen,
                                                                       std::size_t encoderValid,
                                                                       MultiArrayDataType type) {
    auto mask = MultiArray::make({1, 1, 1, encoderSeqLen}, type);
    // The clamp keeps the start inside the mask: with 438 positions and 300 valid, entries 300 to
    // 437 are masked; with 500 valid, none is. The entries before the start are not written and
    // have to be 0 from make.
    for (std::size_t t = std::min(encoderValid, encoderSeqLen); t < encoderSeqLen; ++t) {
        mask->setNumber(t, maskedScore);
    }
    return mask;
}

std::shared_ptr<MultiArray> CohereDecoderLoop::buildSelfAttentionMask(std::size_t step, bool useStatic,
                                                                      MultiArrayDataType type) {
    // The growing mask needs no masked entry, since it covers only the positions up to the current
    // step: step 3 gives 4 positions.
    if (!useStatic) {
        return MultiArray::make({1, 1, 1, step + 1}, type);
    }
    constexpr std::size_t positions = CohereAsrConfig::maxSeqLen;
    auto mask = MultiArray::make({1, 1, 1, positions}, type);
    // The fixed-length mask hides the cache positions not yet filled: at step 3, positions 0 to 3
    // stay open and 4 to 107 are masked.
    for (std::size_t p = step + 1; p < positions; ++p) {
        mask->setNumber(p, maskedScore);
    }
    return mask;
}

void CohereDecoderLoop::applyRepetitionPenalty(std::span<float> scores, std::span<const int> history,
                                               float penalty) {
    if (penalty == 1.0f || history.empty()) {
        return;
    }
    std::unordered_set<int> seen;
    for (const int id : history) {
        // The insert comes last in the condition, so only ids that index the scores enter the set,
        // and a repeated id is not penalised twice.
        if (id < 0 || static_cast<std::size_t>(id) >= scores.size() || !seen.insert(id).second) {
            continue;
        }
        float& score = scores[static_cast<std::size_t>(id)];
        // Dividing a negative score would raise it, so the sign decides: with a penalty of 1.2, 6
        // becomes 5 and −6 becomes −7.2.
        score = score >= 0 ? score / penalty : score * penalty;
    }
}

void CohereDecoderLoop::applyNoRepeatNgram(std::span<float> scores, std::span<const int> history, int n) {
    // An n-gram needs n − 1 earlier tokens as its beginning. The check also keeps
    // history.last(size - 1) below within range.
    if (n < 1 || history.size() + 1 < static_cast<std::size_t>(n)) {
        return;
    }
    const auto ban = [&](int id) {
        if (id >= 0 && static_cast<std::size_t>(id) < scores.size()) {
            scores[static_cast<std::size_t>(id)] = bannedScore;
        }
    };
    const auto size = static_cast<std::size_t>(n);
    if (size == 1) {
        std::for_each(history.begin(), history.end(), ban);
        return;
    }
    // The newest n − 1 tokens are the beginning of the n-gram that the next token would complete.
    // For n = 3 and history 5 6 7 5 6 they are 5 6; the same pair at i = 0 was followed by 7, so 7
    // is banned.
    const std::span<const int> last = history.last(size - 1);
    for (std::size_t i = 0; i + size <= history.size(); ++i) {
        if (std::equal(last.begin(), last.end(), history.begin() + static_cast<std::ptrdiff_t>(i))) {
            ban(history[i + size - 1]);
        }
    }
}

std::vector<int> CohereDecoderLoop::decode(const platform::Model& decoder,
                                           const std::shared_ptr<MultiArray>& encoderHidden,
                                           std::size_t encoderValidFrames, const Settings& settings) {
    std::vector<int> generated;
    const std::array<int, 10> prompt = settings.language.promptSequence();
    // A budget below −10 generates nothing, as −10 does.
    const long budget = static_cast<long>(prompt.size()) + settings.maxNewTokens;
    if (budget <= 0) {
        return generated;
    }
    // Position ids index the cache, so the steps stop at its 108 positions whatever the caller
    // asks for. The prompt fills the first ten, which leaves room for at most 99 generated ids
    // (steps 9 to 107).
    const auto maxSteps = std::min<std::size_t>(static_cast<std::size_t>(budget), CohereAsrConfig::maxSeqLen);

    const MultiArrayDataType type = cacheType(decoder);
    const std::vector<std::size_t> cacheShape{1, CohereAsrConfig::numDecoderHeads, CohereAsrConfig::maxSeqLen,
                                              CohereAsrConfig::headDim};
    std::array<std::shared_ptr<MultiArray>, cohereCacheLayers> keys;
    std::array<std::shared_ptr<MultiArray>, cohereCacheLayers> values;
    for (std::size_t layer = 0; layer < cohereCacheLayers; ++layer) {
        keys[layer] = MultiArray::make(cacheShape, type);
        values[layer] = MultiArray::make(cacheShape, type);
    }
    // The hidden states must be non-null and have at least two axes; nothing here checks that.
    const std::size_t encoderLength = encoderHidden->shape()[1];
    // Built once, because the encoder's length and valid frames stay the same over all steps,
    // unlike the self-attention mask.
    const auto crossMask = buildCrossAttentionMask(encoderLength, encoderValidFrames, type);

    std::vector<int> history;
    int token = prompt[0];
    // The loop has no condition of its own: it ends at the end token, at the last allowed step or
    // by an exception.
    for (std::size_t step = 0;; ++step) {
        platform::DictionaryFeatureProvider inputs({
            {"input_id", cohereInt32Scalar(static_cast<std::size_t>(token))},
            {"position_id", cohereInt32Scalar(step)},
            {"encoder_hidden_states", encoderHidden},
            {"cross_attention_mask", crossMask},
            {"attention_mask", buildSelfAttentionMask(step, settings.useStaticSelfMask, type)},
        });
        for (std::size_t layer = 0; layer < cohereCacheLayers; ++layer) {
            inputs.set(cohereLayerName("k_cache_", layer), platform::FeatureValue(keys[layer]));
            inputs.set(cohereLayerName("v_cache_", layer), platform::FeatureValue(values[layer]));
        }
        const platform::DictionaryFeatureProvider outputs = decoder.prediction(inputs);
        const auto logits = outputs.multiArray("logits");
        if (logits == nullptr) {
            throw CohereAsrError::decodingFailed("Decoder output missing 'logits'");
        }
        std::vector<float> scores = copyLogitsFloat32(*logits);
        // The token just fed joins the history before the scores are adjusted, so the prompt
        // tokens count for the penalty and the n-gram ban as well.
        history.push_back(token);
        applyRepetitionPenalty(scores, history, settings.repetitionPenalty);
        applyNoRepeatNgram(scores, history, settings.noRepeatNgram);
        const int best = cohereBestToken(scores);

        // Steps 0 to 8 ignore the model's choice and feed prompt tokens 1 to 9. Step 9, which was
        // fed the last prompt token, is the first whose choice is kept.
        if (step + 1 < prompt.size()) {
            token = prompt[step + 1];
        } else if (best == CohereAsrConfig::SpecialTokens::eosToken) {
            return generated;
        } else {
            generated.push_back(best);
            token = best;
        }
        for (std::size_t layer = 0; layer < cohereCacheLayers; ++layer) {
            auto key = outputs.multiArray(cohereLayerName("k_cache_", layer, "_out"));
            auto value = outputs.multiArray(cohereLayerName("v_cache_", layer, "_out"));
            // Both arrays are checked before either replaces the old one, since a null cache would
            // otherwise go into the next step.
            if (key == nullptr || value == nullptr) {
                throw CohereAsrError::decodingFailed("Missing updated cache for layer " +
                                                     std::to_string(layer));
            }
            keys[layer] = std::move(key);
            values[layer] = std::move(value);
        }
        // maxSteps is at least 1 and step grows by one, so this equality is met.
        if (step + 1 == maxSteps) {
            return generated;
        }
    }
}

} // namespace sonqua
