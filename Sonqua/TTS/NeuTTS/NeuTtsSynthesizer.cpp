/*
 * Runs the path from text to samples. The prompt fills one fixed-size prefill input, whose result
 * supplies both the logits for the first draw and the cache that seeds the decode state. From then
 * on each drawn token is fed back through the decode model, which returns the logits for the next
 * draw, and the collected tokens are turned into codes for the codec. Seeding must come before the
 * first decode step, since a step receives only one token and its position.
 */
#include "Sonqua/TTS/NeuTTS/NeuTtsSynthesizer.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <utility>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/FeatureValue.h"
#include "Platform/ML/MultiArrayLayout.h"
#include "Sonqua/Shared/ML/HalfStateSeeding.h"
#include "Sonqua/Shared/ML/MultiArrayFloats.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsConstants.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsPrompt.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsPromptError.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsSynthesisError.h"

namespace sonqua {

namespace {

using Clock = std::chrono::steady_clock;
using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr const char* endOfSpeech = "<|SPEECH_GENERATION_END|>";
// The last position the decode model may be fed is one below this.
constexpr int positionLimit = NeuTtsConstants::maxContext - 1;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::shared_ptr<MultiArray> int32Array(std::vector<std::size_t> shape) {
    return MultiArray::make(std::move(shape), MultiArrayDataType::int32);
}

platform::DictionaryFeatureProvider features(std::map<std::string, std::shared_ptr<MultiArray>> arrays) {
    return platform::DictionaryFeatureProvider(arrays);
}

// `missing` is the label reported, apart from the name looked up: the prefill's three outputs
// share one label, so losing "kv_k" alone reports "logits_last/kv_k/kv_v".
std::shared_ptr<MultiArray> outputOf(const platform::DictionaryFeatureProvider& outputs,
                                     const std::string& name, const std::string& missing) {
    std::shared_ptr<MultiArray> array = outputs.multiArray(name);
    if (!array) {
        throw NeuTtsSynthesisError::missingOutput(missing);
    }
    return array;
}

bool isFloat(const MultiArray& array) {
    return array.dataType() == MultiArrayDataType::float16 || array.dataType() == MultiArrayDataType::float32;
}

// The cache's floats: a dense float32 cache is read in place, anything else converted first.
std::span<const float> cacheFloats(const MultiArray& cache, const char* name, std::vector<float>& converted) {
    const std::size_t needed = NeuTtsConstants::layerCount * NeuTtsConstants::layerElements;
    if (!isFloat(cache) || cache.count() < needed) {
        throw NeuTtsSynthesisError::missingOutput(name);
    }
    // Only gap-free strides may be read through a bare pointer; with padding between rows the span
    // would take in filler and shift all later values.
    if (cache.dataType() == MultiArrayDataType::float32 &&
        cache.strides() == platform::MultiArrayLayout::denseStrides(cache.shape())) {
        return {cache.data<float>(), cache.count()};
    }
    // The returned span views the caller's vector, which must outlive it and stay unchanged while
    // it is read.
    converted = NeuTtsSynthesizer::floatBuffer(cache);
    return converted;
}

} // namespace

NeuTtsSynthesizer::NeuTtsSynthesizer(std::shared_ptr<const NeuTtsModels> models)
    : models_(std::move(models)) {}

std::vector<float> NeuTtsSynthesizer::floatBuffer(const MultiArray& array) {
    if (!isFloat(array)) {
        throw NeuTtsSynthesisError::missingOutput("unexpected dataType " +
                                                  std::to_string(array.dataType().rawValue()));
    }
    return MultiArrayFloats::readFloats(array);
}

int NeuTtsSynthesizer::sampleTopK(std::span<const float> logits, int k, float temperature,
                                  std::optional<int> excluding, SplitMix64& rng) {
    // A k below 1 is replaced before the cast, because a negative value would turn into a huge
    // size. The inner max keeps the bounds ordered when there are no logits, leaving one slot that
    // holds −1. For 10 logits, k = −3 gives 1 slot and k = 50 gives 10.
    const std::size_t slotCount = std::clamp<std::size_t>(k < 1 ? 1 : static_cast<std::size_t>(k), 1,
                                                          std::max<std::size_t>(logits.size(), 1));
    std::vector<int> tokens(slotCount, -1);
    std::vector<float> scores(slotCount, -std::numeric_limits<float>::infinity());
    std::size_t replace = 0;
    // One pass keeps the best scores without sorting; `replace` marks the smallest one held. With
    // two slots and logits 1, 3, 2, 5 the scores go 1/−∞, 1/3, 2/3, 5/3, so the slots end as
    // tokens 3 and 1. Their order depends on arrival, and the draw below walks them in that order.
    for (std::size_t index = 0; index < logits.size(); ++index) {
        if (excluding && *excluding >= 0 && index == static_cast<std::size_t>(*excluding)) {
            continue;
        }
        // Written as a negation so that a NaN logit is skipped too. A tie with the smallest score
        // keeps the earlier token, and a logit of −∞ never takes a slot.
        if (!(scores[replace] < logits[index])) {
            continue;
        }
        tokens[replace] = static_cast<int>(index);
        scores[replace] = logits[index];
        // Only a replacement can change which slot holds the smallest score.
        replace = 0;
        for (std::size_t slot = 1; slot < slotCount; ++slot) {
            if (scores[slot] < scores[replace]) {
                replace = slot;
            }
        }
    }
    // The floor avoids dividing by zero and makes a temperature of 0 or less nearly greedy: the
    // factor becomes about 1,000,000, so a score 0.001 below the best gets exp(−1000), which is 0
    // as a float. Exact ties for the best still share the draw.
    const float inverse = 1.0f / (temperature <= 1e-6f ? 1e-6f : temperature);
    const float highest = *std::max_element(scores.begin(), scores.end());
    std::vector<float> weights(slotCount, 0.0f);
    float sum = 0;
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        if (tokens[slot] >= 0) {
            // Subtracting the highest score keeps the exponent at or below 0, so large logits
            // cannot overflow exp, and the best slot weighs exactly 1.
            weights[slot] = std::exp(inverse * (scores[slot] - highest));
        }
        sum += weights[slot];
    }
    // With no slot filled the sum is 0 and tokens[0] is still −1. An infinite best score makes the
    // sum NaN through ∞ − ∞, which the negated test catches as well.
    if (!(sum > 0)) {
        return tokens[0];
    }
    // The top 53 bits scaled by 2^-53 give a uniform draw from 0 up to 1. With weights 0.7 and
    // 0.3, a draw of 0.8 has 0.1 left after the first slot and falls below 0 at the second, which
    // is chosen.
    float remaining = static_cast<float>(static_cast<double>(rng.next() >> 11) * 0x1.0p-53);
    int lastWeighted = tokens[0];
    for (std::size_t slot = 0; slot < slotCount; ++slot) {
        const float weight = weights[slot] / sum;
        remaining -= weight;
        if (weight > 0) {
            lastWeighted = tokens[slot];
        }
        if (remaining <= 0) {
            return tokens[slot];
        }
    }
    // Rounding left a sliver: the last slot that carries weight, never an unfilled one.
    return lastWeighted;
}

void NeuTtsSynthesizer::seedState(platform::ModelState& state, const MultiArray& kvK, const MultiArray& kvV) {
    // These buffers are declared here because the spans below may point into them until the
    // seeding is done.
    std::vector<float> convertedKeys;
    std::vector<float> convertedValues;
    const std::span<const float> keys = cacheFloats(kvK, "kv_k", convertedKeys);
    const std::span<const float> values = cacheFloats(kvV, "kv_v", convertedValues);
    try {
        seedHalfStateLayers(state, keys, values, NeuTtsConstants::layerCount, NeuTtsConstants::layerElements);
    } catch (const std::invalid_argument& error) {
        throw NeuTtsSynthesisError::missingOutput(error.what());
    }
}

std::vector<float> NeuTtsSynthesizer::decodeCodes(const std::vector<std::int32_t>& codes) const {
    // Codes past the cap are dropped, not split into a second call. At 50 codes a second the cap
    // of 2000 covers 40 seconds, so 2100 codes lose their last 2 seconds.
    const std::size_t count = std::min(codes.size(), NeuTtsConstants::maxCodecCodes);
    std::shared_ptr<MultiArray> input = int32Array({1, count});
    std::copy_n(codes.begin(), count, input->data<std::int32_t>());
    const platform::DictionaryFeatureProvider outputs =
        models_->codec->prediction(features({{"codes", input}}));
    return floatBuffer(*outputOf(outputs, "audio", "audio"));
}

NeuTtsSynthesizer::Result NeuTtsSynthesizer::synthesize(std::string_view text, std::string_view speaker,
                                                        std::string_view emotion, float temperature, int topK,
                                                        std::uint64_t seed) const {
    // Checked first, so only a listed name becomes part of the sample's file path below.
    if (std::find(NeuTtsConstants::speakers.begin(), NeuTtsConstants::speakers.end(), speaker) ==
        NeuTtsConstants::speakers.end()) {
        throw NeuTtsPromptError::unknownSpeaker(std::string(speaker));
    }
    const NeuTtsBpeTokenizer& tokenizer = *models_->tokenizer;
    const NeuTtsPrompt::SpeakerReference reference =
        NeuTtsPrompt::readSpeakerReference(models_->repoDir / "samples" / (std::string(speaker) + ".json"));
    const std::vector<std::int32_t> prompt = NeuTtsPrompt::buildIds(tokenizer, text, reference, emotion);
    // Looked up before the prefill, so a vocabulary without this token fails before a model has
    // run.
    const std::optional<std::int32_t> eos = tokenizer.tokenId(endOfSpeech);
    if (!eos) {
        throw NeuTtsPromptError::missingSpecialToken(endOfSpeech);
    }

    Result result;
    const Clock::time_point prefillStart = Clock::now();
    // The prefill input has a fixed length: zeros pad the tail and "input_len" says how many ids
    // are real. The copy relies on buildIds never returning more than prefillLength ids.
    std::shared_ptr<MultiArray> inputIds = int32Array({1, NeuTtsConstants::prefillLength});
    std::fill_n(inputIds->data<std::int32_t>(), NeuTtsConstants::prefillLength, 0);
    std::copy(prompt.begin(), prompt.end(), inputIds->data<std::int32_t>());
    std::shared_ptr<MultiArray> inputLength = int32Array({1});
    inputLength->data<std::int32_t>()[0] = static_cast<std::int32_t>(prompt.size());
    const platform::DictionaryFeatureProvider prefilled =
        models_->prefill->prediction(features({{"input_ids", inputIds}, {"input_len", inputLength}}));
    const std::string prefillNames = "logits_last/kv_k/kv_v";
    const std::shared_ptr<MultiArray> logitsLast = outputOf(prefilled, "logits_last", prefillNames);
    const std::shared_ptr<MultiArray> kvK = outputOf(prefilled, "kv_k", prefillNames);
    const std::shared_ptr<MultiArray> kvV = outputOf(prefilled, "kv_v", prefillNames);
    result.prefillSeconds = secondsSince(prefillStart);

    const std::shared_ptr<platform::ModelState> state = models_->decode->makeState();
    seedState(*state, *kvK, *kvV);

    // The clock starts after seeding, so the time spent creating the state and copying the cache
    // counts in neither prefillSeconds nor decodeSeconds.
    const Clock::time_point decodeStart = Clock::now();
    SplitMix64 rng(seed);
    std::vector<float> logits = floatBuffer(*logitsLast);
    // The prompt holds positions from 0, so a prompt of 700 ids puts the first generated token at
    // 700.
    int position = static_cast<int>(prompt.size());
    std::vector<std::int32_t> generated;
    std::shared_ptr<MultiArray> stepToken = int32Array({1, 1});
    std::shared_ptr<MultiArray> stepPosition = int32Array({1});
    while (position < positionLimit) {
        // Until minNewTokens tokens exist the end marker cannot be drawn, which keeps the model
        // from stopping at once.
        const std::optional<int> excluded =
            generated.size() < NeuTtsConstants::minNewTokens ? std::optional<int>(*eos) : std::nullopt;
        const int token = sampleTopK(logits, topK, temperature, excluded, rng);
        // −1 means the logits offered nothing to draw; it must be caught before it is fed back as
        // a token id.
        if (token < 0) {
            throw NeuTtsSynthesisError::missingOutput("logits");
        }
        generated.push_back(token);
        if (token == *eos) {
            break;
        }
        // The two input arrays are overwritten at each step; what came before the token lives in
        // `state`.
        stepToken->data<std::int32_t>()[0] = token;
        stepPosition->data<std::int32_t>()[0] = position;
        const platform::DictionaryFeatureProvider decoded = models_->decode->prediction(
            features({{"input_ids", stepToken}, {"cur_len", stepPosition}}), *state);
        logits = floatBuffer(*outputOf(decoded, "logits", "logits"));
        ++position;
    }
    result.decodeSeconds = secondsSince(decodeStart);
    result.generatedTokens = generated.size();

    const std::vector<std::int32_t> codes = NeuTtsPrompt::extractCodes(tokenizer, generated);
    // Tokens may have been drawn without one of them being speech, so the codes are tested, not
    // the token count.
    if (codes.empty()) {
        throw NeuTtsSynthesisError::noSpeechGenerated();
    }
    result.codeCount = codes.size();
    const Clock::time_point codecStart = Clock::now();
    result.samples = decodeCodes(codes);
    result.codecSeconds = secondsSince(codecStart);
    return result;
}

} // namespace sonqua
