#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// An end-of-utterance model folder ("streaming_encoder.mlmodelc", "decoder.mlmodelc",
// "joint_decision.mlmodelc", "vocab.json" and, when asked for, the fused stage) whose stages follow a
// script of the tokens emitted on each frame of each window. The stages run on back ends registered
// for the object's lifetime, which record only what the tests read (the caches are large).
//
// The window is the count of windows the recognizer has committed: the encoder returns
// "new_cache_last_channel_len" = its input + 1, so a window decoded again after a failure is the same
// window. "encoded_output" [1, 4, frames] holds the window in channel 0 and the frame in channel 1; at
// its n-th step in a row on one frame the token-choosing stage (joint or fused) emits
// tokens[window][frame][n], and after the list the blank (1026); a blank, the end of utterance (1024)
// or a failure ends the visit, so the next visit of the frame starts the list over. "h_out" and "c_out" are
// "h_in" and "c_in" plus one, so the states count the steps that were kept.
class ScriptedEouModels {
public:
    using FrameTokens = std::map<int, std::vector<int>>;

    struct Options {
        // The chunk size's geometry (these are the 160 ms set's): mel frames of a window, frames of
        // the pre-encode cache, frames of "encoded_output" (the valid output length and one more).
        std::size_t melFrames = 17;
        std::size_t preCacheSize = 16;
        std::size_t encoderFrames = 3;
        // Time steps of the prediction network's "decoder" output.
        std::size_t decoderSteps = 1;
        bool fusedStage = false;
        std::map<int, std::string> pieces{{1, "\u2581hello"}, {2, "\u2581world"}, {3, "s"}};
        std::map<int, FrameTokens> tokens;
        // Outputs a stage leaves out, by stage bundle name ("joint_decision", …) to output name.
        std::map<std::string, std::set<std::string>> omittedOutputs;
    };

    explicit ScriptedEouModels(Options options);
    ~ScriptedEouModels();
    ScriptedEouModels(const ScriptedEouModels&) = delete;
    ScriptedEouModels& operator=(const ScriptedEouModels&) = delete;

    const Options& options() const { return options_; }
    const std::filesystem::path& folder() const { return directory_.path(); }
    // Writes the four required files (not the fused stage) into `folder`.
    void writeRequiredFiles(const std::filesystem::path& folder) const;

    // `count` predictions of the token-choosing stage throw, after the next `after` ones.
    void failNextTokenSteps(std::size_t count, std::size_t after = 0);

    std::size_t encoderCalls() const;
    // "audio_length" and "cache_last_channel_len" of each encoder call, and its "audio_signal" values.
    std::vector<std::int64_t> audioLengths() const;
    std::vector<std::int64_t> windowsSeen() const;
    std::vector<std::vector<float>> melInputs() const;
    // "targets" of each prediction-network (or fused) call.
    std::vector<std::int32_t> targets() const;
    // Element 0 of each "decoder_step" the joint network got.
    std::vector<float> decoderStepsSeen() const;
    // Predictions of the token-choosing stage, failed ones included.
    std::size_t tokenStepCalls() const;

    struct Shared;

private:
    void writeStages(const std::filesystem::path& folder, bool withFused) const;

    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
