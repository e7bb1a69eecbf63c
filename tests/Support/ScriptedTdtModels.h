#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ML/Model.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A Parakeet-TDT-shaped model set (preprocessor, encoder, prediction network, joint network)
// whose outputs are exact functions of a ScriptedTdtSignal, so decoded text, confidences and
// timings are checkable values. The bundles declare the real models' feature names, shapes and
// element types, are written to a folder of their own and run on back ends registered for the
// object's lifetime (models loaded from them keep working afterwards).
//
// How the script travels: the preprocessor turns each frame of the signal into a code vector
// ("mel", [1, W, frames]), the encoder copies the codes into its frames ("encoder", padded
// strides), the prediction network counts the non-blank tokens it has been fed (in its LSTM
// state and its projection), and the joint emits token number (count − the frame's first
// token index) of the frame it is shown, or the frame's blank once those are out. A state
// carried into another window therefore continues the count of the window it came from.
class ScriptedTdtModels {
public:
    struct Options {
        int blankId = 8192;
        std::size_t encoderHiddenSize = 1024;
        std::size_t decoderLayers = 2;
        // The preprocessor computes the encoder frames itself and there is no encoder model.
        bool fusedEncoder = false;
        // The preprocessor declares its time axis dynamic, as the ONNX exports' does, so that passes keep
        // their own length. Otherwise its default shape is the Core ML bundles' 240000-sample window, to
        // which passes are padded (any length is accepted).
        bool dynamicTimeAxis = false;
        // Encoder frames as [1, T, H] instead of [1, H, T].
        bool timeMajorEncoder = false;
        // Projection as [1, 1, 640] instead of [1, 640, 1].
        bool timeMajorProjection = false;
        // Length of the joint's "top_k_ids" and "top_k_logits"; 0 declares neither.
        std::size_t topK = 0;
        // The top-K list (id, logit), best first, that the joint reports with a token; any
        // other token lists itself alone with logit 10. Short lists are filled with the blank.
        std::map<int, std::vector<std::pair<int, float>>> topKCandidates;
        // Whether the preprocessor hears the signal given the declared audio length and the
        // buffer length; frames it does not hear come out silent. Unset: it always hears.
        std::function<bool(std::int64_t audioLength, std::int64_t bufferLength)> preprocessorHears;
        // The same for the encoder, given "mel_length" and the mel tensor's frame count.
        std::function<bool(std::int64_t melLength, std::int64_t melFrames)> encoderHears;
        std::string jointName = "JointDecisionv3";
        // Off for benchmarks: the calls are then only counted.
        bool recordsCalls = true;
        // The signal's values are read multiplied by this: a ScriptedTdtSignal made with the same
        // scale fits in 16-bit audio and survives a WAV file.
        float signalScale = 1.0f;
        // Reads a marked ScriptedTdtSignal: each frame whose marker lies in a window frame gives
        // that frame its values, wherever in the frame the marker sits (the values rounded to the
        // 16-bit steps a scaled signal keeps). Unset, frames are read from their first samples.
        bool findsFrames = false;
    };

    ScriptedTdtModels();
    explicit ScriptedTdtModels(Options options);
    ~ScriptedTdtModels();
    ScriptedTdtModels(const ScriptedTdtModels&) = delete;
    ScriptedTdtModels& operator=(const ScriptedTdtModels&) = delete;

    const Options& options() const { return options_; }
    // Holds "Preprocessor.mlmodelc", "Encoder.mlmodelc" (not when fused), "Decoder.mlmodelc"
    // and the joint.
    const std::filesystem::path& folder() const { return directory_.path(); }

    const std::shared_ptr<platform::Model>& preprocessor() const { return preprocessor_; }
    // Null when fused.
    const std::shared_ptr<platform::Model>& encoder() const { return encoder_; }
    const std::shared_ptr<platform::Model>& decoder() const { return decoder_; }
    const std::shared_ptr<platform::Model>& joint() const { return joint_; }

    std::size_t preprocessorCalls() const;
    std::size_t encoderCalls() const;
    std::size_t decoderCalls() const;
    std::size_t jointCalls() const;
    // The declared lengths each preprocessor run ("audio_length") and encoder run ("mel_length") got.
    std::vector<std::int64_t> audioLengths() const;
    std::vector<std::int64_t> melLengths() const;
    // The tokens the prediction network was fed, in call order.
    std::vector<int> decoderTargets() const;
    // The window-local frame each joint run was shown (−1 for a silenced frame), in call order.
    std::vector<std::int64_t> jointFrames() const;
    void clearRecords();

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
    std::shared_ptr<platform::Model> preprocessor_;
    std::shared_ptr<platform::Model> encoder_;
    std::shared_ptr<platform::Model> decoder_;
    std::shared_ptr<platform::Model> joint_;
};

} // namespace tamsel::testing
