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

// A SenseVoice small folder ("SenseVoicePreprocessor", an encoder, "vocab.json") on scripted back ends.
// The preprocessor gives one 560-value frame per whole 160 samples (or `featureFrames`), each value the
// frame's first waveform value; the encoder gives "ctc_logits" whose frame i peaks at `frameIds[i]`
// (blank beyond them), `logitFrames` frames (speech_lengths + 4 by default), every frame padded. Both
// record what they were given. The back ends are registered for the object's lifetime.
class ScriptedSenseVoiceModels {
public:
    static constexpr std::size_t frameSamples = 160;

    struct Options {
        std::string encoderName = "SenseVoiceSmall";
        std::vector<int> frameIds;
        std::size_t vocabularySize = 16;
        platform::MultiArrayDataType logitsType = platform::MultiArrayDataType::float32;
        std::optional<std::size_t> featureFrames;
        std::optional<std::size_t> logitFrames;
        // Empty: the output is missing.
        std::string featuresOutput = "features";
        std::string logitsOutput = "ctc_logits";
        // The features' shape, when it should be other than [1, T, 560].
        std::optional<std::vector<std::size_t>> featuresShape;
        // Writes the encoder as a source package instead of a compiled bundle.
        bool encoderAsPackage = false;
        // Written as "vocab.json" unless empty.
        std::string vocabularyJSON =
            R"({"0": "<blank>", "5": "<|en|>", "6": "\u2581hello", "7": "\u2581world"})";
    };

    ScriptedSenseVoiceModels();
    explicit ScriptedSenseVoiceModels(Options options);
    ~ScriptedSenseVoiceModels();
    ScriptedSenseVoiceModels(const ScriptedSenseVoiceModels&) = delete;
    ScriptedSenseVoiceModels& operator=(const ScriptedSenseVoiceModels&) = delete;

    const std::filesystem::path& folder() const { return directory_.path(); }

    struct EncoderCall {
        std::size_t bucket = 0;
        std::int32_t speechLength = 0;
        std::int32_t language = 0;
        std::int32_t textNorm = 0;
        // The first value of each of the first speechLength frames, and whether all after are zero.
        std::vector<float> frameFirstValues;
        bool paddingIsZero = true;
    };
    std::vector<EncoderCall> encoderCalls() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
