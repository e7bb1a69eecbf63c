#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/FakeModelBackend.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A multilingual Nemotron streaming model folder ("metadata.json", "tokenizer.json" and the stage
// bundles asked for) whose stages follow a script of the tokens emitted at each frame. Each stage
// runs on a back end of its own, registered for the object's lifetime, that records its calls.
//
// The encoder counts chunks in its caches ("cache_len_out" = "cache_len" + 1, "cache_channel_out" =
// "cache_channel" + 1) and writes into element 0 of every frame of "encoded" (and of each
// "encoder_proj" row) the frame's index since the last fresh state, into element 1 a 1, and into
// element 2 the ordinal of the fresh state the caches started from (the count of fresh states seen,
// carried on in element 0 of "cache_time"). A frame is named by element 0 of the step a
// decoder-step stage gets ("encoder", or "encoder_proj" for the projected stage); the first fresh
// state runs the `tokens` script, later ones (second passes) `passTokens`. At its n-th symbol step in
// a row the token-choosing stage (the joint, or a fused stage) emits script[frame][n] and after the
// list the blank; the batched joint picks script[frame][0] in every row that holds a frame, and a
// drain after its hit continues that frame's list. Logits are 0 but for the chosen token's
// `chosenLogit`; "h_out" and "c_out" are "h_in" and "c_in" plus one, so the states count the steps
// that were kept.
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
        std::map<std::string, std::int64_t> promptDictionary{{"auto", 101}, {"en-US", 3}, {"de", 7}};
        std::map<std::int64_t, std::vector<std::int64_t>> tokens;
        std::map<std::int64_t, std::vector<std::int64_t>> passTokens;
        // Encoder frames per chunk.
        std::size_t encoderFrames = 7;
        bool encoderProj = false;
        platform::MultiArrayDataType batchedLogitsType = platform::MultiArrayDataType::float32;
        // Calls (by index) of a stage that throw, and whether the token-choosing stages throw in
        // second passes.
        std::map<Stage, std::set<std::size_t>> failingCalls;
        bool failInPasses = false;
        // The second dimension of the batched joint's "encoder_proj" input.
        std::size_t batchedK = 4;
        // Rows of the batched joint's "logits", when not batchedK.
        std::optional<std::size_t> batchedLogitsRows;
        bool statefulEncoder = false;
        // Outputs a stage does not declare, to show what their absence does.
        std::map<Stage, std::set<std::string>> omittedOutputs;
        float chosenLogit = 10.0f;
        // How long each call of a stage sleeps before it answers, to measure what overlaps.
        std::map<Stage, std::chrono::microseconds> delays;
    };

    explicit ScriptedNemotronMultilingualModels(Options options);
    ~ScriptedNemotronMultilingualModels();
    ScriptedNemotronMultilingualModels(const ScriptedNemotronMultilingualModels&) = delete;
    ScriptedNemotronMultilingualModels& operator=(const ScriptedNemotronMultilingualModels&) = delete;

    const Options& options() const { return options_; }
    const std::filesystem::path& folder() const { return directory_.path(); }
    std::int64_t blankIdx() const { return options_.vocabSize; }
    // Samples of one chunk, and a chunk whose 80 ms windows are loud ('L', a 0.1 sine) or quiet
    // (anything else, silence) as `windows` says.
    std::size_t chunkSamples() const { return static_cast<std::size_t>(options_.chunkMelFrames) * 160; }
    static std::vector<float> windows(const std::string& pattern);

    // "encoder.mlmodelc", "decoder_joint_argmax.mlmodelc", …
    static std::string bundleName(Stage stage);
    std::filesystem::path bundle(Stage stage) const { return folder() / bundleName(stage); }
    std::vector<FakeModelBackend::Call> calls(Stage stage) const;

    struct Shared;

private:
    void writeBundle(Stage stage);
    platform::DictionaryFeatureProvider encode(const FakeModelBackend::Request& request,
                                               platform::DictionaryFeatureProvider& result) const;
    platform::DictionaryFeatureProvider scoreWindow(const FakeModelBackend::Request& request,
                                                    platform::DictionaryFeatureProvider& result) const;

    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::map<Stage, std::unique_ptr<FakeModelBackend>> backends_;
};

} // namespace tamsel::testing
