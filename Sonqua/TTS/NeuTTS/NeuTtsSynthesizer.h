#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "Platform/ML/ModelState.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Numerics/SplitMix64.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsModels.h"

namespace sonqua {

// One text to 24 kHz samples with the NeuTTS-2E models: the prompt through the prefill model once, its
// key/value cache copied into a fresh decode state, speech tokens drawn one at a time (top-k from a
// generator seeded by the caller) until the end of speech or the context limit, then the codes through
// the codec. Each call owns its state, inputs and generator, so calls may overlap; only the loaded
// models are shared. Calls block.
class NeuTtsSynthesizer {
public:
    struct Result {
        std::vector<float> samples;
        // Codes taken from the generated tokens, before the codec's cap of 2000.
        std::size_t codeCount = 0;
        double prefillSeconds = 0;
        double decodeSeconds = 0;
        // Tokens drawn, the end of speech included when it was drawn.
        std::size_t generatedTokens = 0;
        double codecSeconds = 0;
    };

    explicit NeuTtsSynthesizer(std::shared_ptr<const NeuTtsModels> models);

    // Throws NeuTtsPromptError (speaker, emotion, special tokens, length), the speaker file's errors,
    // NeuTtsSynthesisError missingOutput or noSpeechGenerated, and the runtime's ModelError.
    Result synthesize(std::string_view text, std::string_view speaker, std::string_view emotion,
                      float temperature, int topK, std::uint64_t seed) const;

    // One token by top-k sampling: the k highest scores (k clamped to 1 up to the number of logits),
    // weighted by exp((score − max) / temperature), one draw of the generator walked over the slots in
    // slot order. Weights that do not sum to a positive number give slot 0 without a draw. −1 when no
    // slot could be filled (no logits, or only the excluded one).
    static int sampleTopK(std::span<const float> logits, int k, float temperature,
                          std::optional<int> excluding, SplitMix64& rng);
    // Copies the prefill's 28 layers of keys and values (float16 or float32, by their declared type) into
    // the decode state's "kv_k_<i>" and "kv_v_<i>" float16 tensors. Throws NeuTtsSynthesisError
    // missingOutput naming the cache that holds fewer than 28 × 1,048,576 values, or the state tensor
    // that is missing, not float16 or smaller than 1,048,576 values, before writing anything.
    static void seedState(platform::ModelState& state, const platform::MultiArray& kvK,
                          const platform::MultiArray& kvV);
    // Every element as a float. Throws missingOutput "unexpected dataType <raw type>" for anything but
    // float16 and float32.
    static std::vector<float> floatBuffer(const platform::MultiArray& array);
    // The first 2000 codes through the codec in one call.
    std::vector<float> decodeCodes(const std::vector<std::int32_t>& codes) const;

private:
    std::shared_ptr<const NeuTtsModels> models_;
};

} // namespace sonqua
