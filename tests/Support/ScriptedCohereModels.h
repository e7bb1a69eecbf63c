#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/TemporaryDirectory.h"

namespace platform {
class MultiArray;
}

namespace tamsel::testing {

// A Cohere folder ("cohere_encoder.mlmodelc", the decoders asked for, "vocab.json") on scripted back
// ends. The encoder gives "hidden_states" [1, encoderFrames, 4]; the decoder, scripted per step, gives
// logits peaking at 0 for the prompt steps and then at each scripted token (the end token 3 after
// them, or `fillToken`), and new cache arrays of `cacheType` for every layer but `omittedCacheOutput`.
// Both record what they were given. The back ends are registered for the object's lifetime.
class ScriptedCohereModels {
public:
    struct Options {
        std::vector<int> tokens;
        std::optional<int> fillToken;
        std::size_t vocabularySize = 64;
        platform::MultiArrayDataType logitsType = platform::MultiArrayDataType::float32;
        platform::MultiArrayDataType cacheType = platform::MultiArrayDataType::float16;
        std::size_t encoderFrames = 438;
        bool writeV2 = true;
        bool writeV1 = false;
        // False leaves the decoder's caches out of its inputs.
        bool declaresCaches = true;
        // An output such as "v_cache_3_out" the decoder leaves out.
        std::string omittedCacheOutput;
        std::string hiddenStatesOutput = "hidden_states";
        std::string logitsOutput = "logits";
        // Records nothing and hands back the caches it was given and one logits array made once, so a
        // benchmark measures the loop around the decoder.
        bool zeroCost = false;
        std::string vocabularyJSON =
            R"({"5": "<|pnc|>", "7": "\u2581hello", "8": "\u2581world", "9": "<0xC3>", "10": "<0xA9>",)"
            R"( "11": "\u2581x", "12": "<0xFF>", "word": "skipped"})";
    };

    ScriptedCohereModels();
    explicit ScriptedCohereModels(Options options);
    ~ScriptedCohereModels();
    ScriptedCohereModels(const ScriptedCohereModels&) = delete;
    ScriptedCohereModels& operator=(const ScriptedCohereModels&) = delete;

    const std::filesystem::path& folder() const { return directory_.path(); }

    struct EncoderCall {
        std::int32_t featureLength = 0;
        // Bands × frames of "input_features".
        std::vector<std::size_t> featuresShape;
    };
    std::vector<EncoderCall> encoderCalls() const;

    struct DecoderCall {
        std::int32_t inputId = 0;
        std::int32_t positionId = 0;
        std::vector<float> attentionMask;
        std::vector<float> crossAttentionMask;
        platform::MultiArrayDataType maskType = platform::MultiArrayDataType::float32;
        // The layers' key then value caches as given and as returned.
        std::vector<const platform::MultiArray*> cachesIn;
        std::vector<const platform::MultiArray*> cachesOut;
    };
    std::vector<DecoderCall> decoderCalls() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
