#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A multilingual Nemotron streaming model folder ("metadata.json", "tokenizer.json" and the stage
// bundles asked for) whose decoder-step stages follow a script of the tokens emitted at each frame.
// Each stage runs on a back end of its own, registered for the object's lifetime, that records its
// calls.
//
// A frame is named by element 0 of the encoder step the stage gets ("encoder", or "encoder_proj" for
// the projected stage). At its n-th symbol step in a row the token-choosing stage (the joint, or a
// fused stage) emits tokens[frame][n] and after the list the blank. Logits are 0 but for the chosen
// token's `chosenLogit`; "h_out" and "c_out" are "h_in" and "c_in" plus one, so the states count the
// steps that were kept.
class ScriptedNemotronMultilingualModels {
public:
    enum class Stage {
        encoder,
        decoder,
        joint,
        decoderJoint,
        decoderJointArgmax,
        decoderJointNoEncProj,
        jointNoEncProjBatched,
    };

    struct Options {
        std::set<Stage> stages{Stage::encoder, Stage::decoder, Stage::joint};
        std::int64_t encoderDim = 4;
        std::int64_t decoderHidden = 3;
        std::int64_t decoderLayers = 2;
        std::int64_t melFeatures = 8;
        std::int64_t chunkMelFrames = 56;
        // Ids below; the blank is vocabSize.
        std::int64_t vocabSize = 16;
        std::map<std::int64_t, std::string> pieces;
        std::set<std::int64_t> langTagTokenIds;
        std::map<std::int64_t, std::vector<std::int64_t>> tokens;
        // The second dimension of the batched joint's "encoder_proj" input.
        std::size_t batchedK = 4;
        bool statefulEncoder = false;
        // Outputs a stage does not declare, to show what their absence does.
        std::map<Stage, std::set<std::string>> omittedOutputs;
        float chosenLogit = 10.0f;
    };

    explicit ScriptedNemotronMultilingualModels(Options options);
    ~ScriptedNemotronMultilingualModels();
    ScriptedNemotronMultilingualModels(const ScriptedNemotronMultilingualModels&) = delete;
    ScriptedNemotronMultilingualModels& operator=(const ScriptedNemotronMultilingualModels&) = delete;

    const Options& options() const { return options_; }
    const std::filesystem::path& folder() const { return directory_.path(); }
    std::int64_t blankIdx() const { return options_.vocabSize; }

    // "encoder.mlmodelc", "decoder_joint_argmax.mlmodelc", …
    static std::string bundleName(Stage stage);
    std::filesystem::path bundle(Stage stage) const { return folder() / bundleName(stage); }
    std::vector<FakeModelBackend::Call> calls(Stage stage) const;

    struct Shared;

private:
    void writeBundle(Stage stage);

    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::map<Stage, std::unique_ptr<FakeModelBackend>> backends_;
};

} // namespace tamsel::testing
