#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "Sonqua/Shared/Numerics/SplitMix64.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxCacheGeometry.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxModels.h"

namespace sonqua {

// The multilingual Chatterbox engine's inference road for one text: normalise and tokenize it, prefill
// the speech-token model with the voice's conditioning and the text (a guided and an unguided row), seed
// the stateful decoder with the prefill's cache, draw speech tokens one at a time under classifier-free
// guidance and the alignment analyzer, then speak them through the flow and vocoder stages. One seed
// fixes the whole output. Holds nothing between calls; calls block.
class ChatterboxSynthesizer {
public:
    struct Result {
        std::vector<float> samples;
        // Handed to the flow stage; the voice's prompt tokens not counted.
        int speechTokenCount = 0;
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        // Tokens sampled, the final stop token included.
        int decodeSteps = 0;
        double flowSeconds = 0;
        double vocoderSeconds = 0;
    };

    // The models are borrowed and must outlive the synthesizer.
    explicit ChatterboxSynthesizer(const ChatterboxModels& models, ChatterboxCacheGeometry geometry = {});

    // Throws ChatterboxError unsupportedLanguage and textTooLong before any model runs; processingFailed
    // for missing or short outputs and for no speech token; generationTooLong when the voice's prompt
    // tokens and the speech tokens overflow the flow bucket. Model errors pass unchanged.
    Result synthesize(std::string_view text, std::string_view language, float cfgWeight, float temperature,
                      float repetitionPenalty, float minP, float topP, std::uint64_t seed) const;

    // One token drawn from a row of logits (changed in place): repetition penalty over the distinct
    // generated tokens, temperature, softmax, min-p, top-p, then one nextDouble() walked over the
    // probabilities. A step whose parameter is neutral is skipped.
    static int sample(std::span<float> logits, std::span<const int> generated, float temperature,
                      float repetitionPenalty, float minP, float topP, SplitMix64& rng);

private:
    const ChatterboxModels& models_;
    ChatterboxCacheGeometry geometry_;
};

} // namespace sonqua
