#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Numerics/SplitMix64.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxCacheGeometry.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoModels.h"

namespace sonqua {

// The Chatterbox Nano engine's inference road for one text: encode it, prefill the speech-token model
// with the voice's conditioning and the text, seed the stateful decoder with the prefill's cache, draw
// speech tokens one at a time until the stop token or the capacity's budget, add three silence tokens,
// then speak them through the flow and vocoder stages sized by the capacity. One seed fixes the whole
// output. Holds nothing between calls; calls block.
class ChatterboxNanoSynthesizer {
public:
    struct Result {
        std::vector<float> samples;
        // The sampled speech tokens plus the three silence tokens.
        int speechTokenCount = 0;
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        // Tokens sampled, a final stop token included.
        int decodeSteps = 0;
        double flowSeconds = 0;
        double vocoderSeconds = 0;
    };

    // The models are borrowed and must outlive the synthesizer.
    explicit ChatterboxNanoSynthesizer(const ChatterboxNanoModels& models,
                                       ChatterboxCacheGeometry geometry = {.layerCount = 12,
                                                                           .layerElements = 12 * 1536 * 64});

    // Throws ChatterboxError textTooLong before any model runs; generationTooLong as soon as the speech
    // tokens pass the capacity's budget, with no further model run; processingFailed for missing or
    // short outputs and for no speech token. Model errors pass unchanged.
    Result synthesize(std::string_view text, float temperature, int topK, float topP, float repetitionPenalty,
                      std::uint64_t seed) const;

    // One token drawn from a row of logits (changed in place): temperature, top-k (every logit equal to
    // the k-th largest stays), top-p, then the repetition penalty on finite logits of the distinct
    // generated tokens, and one nextDouble() walked over the softmax. A step whose parameter is neutral
    // is skipped.
    static int sample(std::span<float> logits, std::span<const int> generated, float temperature, int topK,
                      float topP, float repetitionPenalty, SplitMix64& rng);

private:
    const ChatterboxNanoModels& models_;
    ChatterboxCacheGeometry geometry_;
};

} // namespace sonqua
