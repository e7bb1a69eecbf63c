#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A CTC keyword model pair (mel front end "MelSpectrogram.mlmodelc", encoder with CTC head
// "AudioEncoder.mlmodelc") and its "vocab.json", whose per-frame logits are exact functions of the
// signal: each frame of 1280 samples carries its best class as the sample value class + 1 (0 is
// silence, whose best class is the blank), so windows, trimming and stitching give checkable
// matrices. The best class of a frame has logit `Options::logit`, every other class 0.
//
// The mel model turns the valid samples into one code per frame ("melspectrogram_features", all
// 188 frames of a window, codes past the valid audio 0) and reports the valid frames as
// "mel_length"; the encoder gives every frame's logits, the frames past "mel_length" silent. The
// bundles declare the real models' names and run on back ends registered for the object's lifetime
// (models loaded from them, also through the hub, keep working afterwards).
class ScriptedCtcModels {
public:
    static constexpr std::size_t samplesPerFrame = 1280;
    static constexpr std::size_t windowSamples = 240000;
    // ⌈240000 ÷ 1280⌉.
    static constexpr std::size_t windowFrames = 188;

    enum class Head { raw, postSoftmax, both };

    struct Options {
        // Classes per frame; the blank is the last.
        std::size_t classes = 6;
        float logit = 8.0f;
        // "ctc_head_raw_output" holds the logits, "ctc_head_output" their softmax.
        Head head = Head::raw;
        // The head as [1, classes, 1, frames] instead of [1, frames, classes].
        bool classMajorHead = false;
        // The features as [1, 1, frames, 1] instead of [1, 1, frames].
        bool rank4Features = false;
        bool melLengthOutput = true;
        // The audio input as [240000] instead of [1, 240000].
        bool flatAudio = false;
        platform::MultiArrayDataType audioType = platform::MultiArrayDataType::float32;
        // The element type of both heads: float32 or float16.
        platform::MultiArrayDataType headType = platform::MultiArrayDataType::float32;
        // Written to vocab.json as ids 0, 1, …
        std::vector<std::string> pieces{"\u2581a", "b", "\u2581c", "d", "e"};
        // Off for benchmarks: the calls are then only counted.
        bool recordsCalls = true;
    };

    ScriptedCtcModels();
    explicit ScriptedCtcModels(Options options);
    ~ScriptedCtcModels();
    ScriptedCtcModels(const ScriptedCtcModels&) = delete;
    ScriptedCtcModels& operator=(const ScriptedCtcModels&) = delete;

    const Options& options() const { return options_; }
    int blankId() const { return static_cast<int>(options_.classes) - 1; }
    // Holds "MelSpectrogram.mlmodelc", "AudioEncoder.mlmodelc" and "vocab.json".
    const std::filesystem::path& folder() const { return directory_.path(); }
    const std::shared_ptr<platform::Model>& melSpectrogram() const { return melSpectrogram_; }
    const std::shared_ptr<platform::Model>& encoder() const { return encoder_; }

    // One frame of 1280 samples per class (the blank gives silence), then silence up to
    // `sampleCount` samples when that is longer.
    std::vector<float> signal(const std::vector<int>& frameClasses, std::size_t sampleCount = 0) const;
    // The raw logits of a frame whose best class is `classId`.
    std::vector<float> logits(int classId) const;

    std::size_t melCalls() const;
    std::size_t encoderCalls() const;
    // What each mel run got as "audio_length" and each encoder run as "mel_length".
    std::vector<std::int64_t> audioLengths() const;
    std::vector<std::int64_t> melLengths() const;
    // The value of "input_1" each encoder run got.
    std::vector<double> encoderFlags() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
    std::shared_ptr<platform::Model> melSpectrogram_;
    std::shared_ptr<platform::Model> encoder_;
};

} // namespace tamsel::testing
