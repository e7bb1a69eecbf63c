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

// A Paraformer folder (preprocessor, encoder, "ParaformerCifAlphas", decoder, "vocab.json") on
// scripted back ends. The preprocessor gives one 560-value frame per whole 160 samples (or
// `featureFrames`); the encoder gives "enc_out" frames whose values are their index (padded, in
// `encoderType`); the alpha model gives `alphas` (0 beyond them); the decoder's "logits" slot k peaks at
// `slotIds[k]` (blank beyond them), every slot padded. Empty output names leave the output out. The
// back ends are registered for the object's lifetime.
class ScriptedParaformerModels {
public:
    static constexpr std::size_t frameSamples = 160;

    struct Options {
        std::optional<std::size_t> featureFrames;
        std::vector<float> alphas;
        std::vector<int> slotIds;
        std::size_t vocabularySize = 12;
        platform::MultiArrayDataType encoderType = platform::MultiArrayDataType::float32;
        platform::MultiArrayDataType logitsType = platform::MultiArrayDataType::float32;
        // Fewer encoder frames than the bucket holds, as a broken model might give.
        std::optional<std::size_t> encoderFrames;
        std::string featuresOutput = "features";
        std::string encoderOutput = "enc_out";
        std::string alphasOutput = "alphas";
        std::string logitsOutput = "logits";
        std::string vocabularyJSON =
            R"(["<blank>", "<s>", "</s>", "\u2581ni", "hao", "ab@@", "\u2581cd", "ef@@", "", "\u2581x"])";
    };

    ScriptedParaformerModels();
    explicit ScriptedParaformerModels(Options options);
    ~ScriptedParaformerModels();
    ScriptedParaformerModels(const ScriptedParaformerModels&) = delete;
    ScriptedParaformerModels& operator=(const ScriptedParaformerModels&) = delete;

    const std::filesystem::path& folder() const { return directory_.path(); }

    struct Calls {
        std::vector<std::size_t> encoderBuckets;
        std::vector<std::int32_t> speechLengths;
        std::vector<std::int32_t> decoderElen;
        std::vector<std::int32_t> decoderTn;
    };
    Calls calls() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
