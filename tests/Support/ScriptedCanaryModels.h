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

namespace tamsel::testing {

// A Canary fp16 folder ("Preprocessor", "Encoder", "Decoder", "Projection", "vocab.json") on scripted
// back ends. The preprocessor echoes each window's "audio_length" and first sample; the encoder gives
// "encoder" [1, 1024, frames] whose unit h of frame t is encoderValue(h, t), frames padded; the decoder
// gives at the newest filled position the window's next scripted token (the end token 3 after the
// script, or `fillToken`), and token 1 at every other position; the projection's logits peak at the
// token the hidden state names. Empty output names leave the output out. The back ends are registered
// for the object's lifetime.
class ScriptedCanaryModels {
public:
    // The token every position but the newest carries: read from the wrong position, it shows.
    static constexpr int wrongPositionToken = 1;

    struct Options {
        // Window k (in the order decoded) generates windowTokens[k], then the end token.
        std::vector<std::vector<int>> windowTokens;
        // Generated after a window's script instead of the end token.
        std::optional<int> fillToken;
        // The declared shape of "input_ids" and "decoder_mask"; empty declares none.
        std::vector<std::size_t> inputIdsShape{1, 128};
        // "encoder_length"; none leaves the output out.
        std::optional<double> encoderLength = 188.0;
        std::size_t encoderFrames = 188;
        platform::MultiArrayDataType encoderType = platform::MultiArrayDataType::float32;
        // Sequence positions of "decoder"; none gives the decoder's L.
        std::optional<std::size_t> decoderPositions;
        platform::MultiArrayDataType decoderType = platform::MultiArrayDataType::float32;
        // Float16 logits peak at the smallest subnormal over zeros, so only exact widening finds it.
        platform::MultiArrayDataType logitsType = platform::MultiArrayDataType::float32;
        std::string processedOutput = "processed";
        std::string processedLengthOutput = "processed_length";
        std::string encoderOutput = "encoder";
        std::string decoderOutput = "decoder";
        std::string logitsOutput = "logits";
        std::string vocabularyJSON =
            R"({"1": "\u2581WRONG", "5": "\u2581hello", "6": "<|en|>", "7": "\u2581world", "8": "\u2581again"})";
    };

    ScriptedCanaryModels();
    explicit ScriptedCanaryModels(Options options);
    ~ScriptedCanaryModels();
    ScriptedCanaryModels(const ScriptedCanaryModels&) = delete;
    ScriptedCanaryModels& operator=(const ScriptedCanaryModels&) = delete;

    const std::filesystem::path& folder() const { return directory_.path(); }

    // Exact in Float16 and different for a transposed read.
    static float encoderValue(std::size_t unit, std::size_t frame);

    struct WindowCall {
        std::int32_t audioLength = 0;
        float firstSample = 0;
        // All of "audio_signal" after audioLength is zero.
        bool paddingIsZero = true;
        // What the encoder received of the preprocessor.
        std::int32_t featuresLength = 0;
        float featuresFirstValue = 0;
    };
    std::vector<WindowCall> windowCalls() const;

    struct DecoderCall {
        std::size_t length = 0;
        // The ids of the positions the decoder mask opens; it opens a prefix.
        std::vector<std::int32_t> filledIds;
        bool maskIsPrefix = true;
        // The encoder frames the mask opens, a prefix.
        std::size_t encoderFramesOpen = 0;
        bool encoderMaskIsPrefix = true;
        // Frame t, unit h of "encoder_embeddings" is encoderValue(h, t) everywhere.
        bool embeddingsTransposed = true;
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
