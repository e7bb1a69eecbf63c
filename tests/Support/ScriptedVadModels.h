#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A Silero voice-activity bundle ("silero-vad-unified-256ms-v6.2.1.mlmodelc") whose speech
// probability is the mean of its window (the 4096 samples after the 64 of context), clamped to 0…1,
// and whose next hidden and cell states are the given ones plus 1. So a window of constant samples
// has that value as probability, and the states count the windows. The bundle runs on a back end
// registered for the object's lifetime; models loaded from it keep working afterwards.
class ScriptedSileroModel {
public:
    static constexpr std::size_t windowSamples = 4096;
    static constexpr std::size_t contextSamples = 64;

    struct Options {
        // The first output carries the probability, every further one 1 − the probability.
        std::vector<std::string> probabilityOutputs{"vad_output"};
        // Empty: the output is missing.
        std::string hiddenOutput = "new_hidden_state";
        std::string cellOutput = "new_cell_state";
        // Off for benchmarks: the calls are then only counted.
        bool recordsCalls = true;
    };

    ScriptedSileroModel();
    explicit ScriptedSileroModel(Options options);
    ~ScriptedSileroModel();
    ScriptedSileroModel(const ScriptedSileroModel&) = delete;
    ScriptedSileroModel& operator=(const ScriptedSileroModel&) = delete;

    // The compiled bundle, for the hub to publish.
    const std::filesystem::path& bundle() const { return bundle_; }
    const std::shared_ptr<platform::Model>& model() const { return model_; }

    // One window of 4096 samples per value, each sample that value.
    static std::vector<float> signal(const std::vector<float>& windowProbabilities);

    // The next `count` predictions throw.
    void failNext(std::size_t count);
    std::size_t calls() const;
    // What each prediction got as "audio_input" (4160 values), "hidden_state" and "cell_state".
    std::vector<std::vector<float>> audioInputs() const;
    std::vector<std::vector<float>> hiddenInputs() const;
    std::vector<std::vector<float>> cellInputs() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::string backendName_;
    std::filesystem::path bundle_;
    std::shared_ptr<platform::Model> model_;
};

// The FSMN pair ("FsmnVadPreprocessor.mlmodelc", "FsmnVad.mlmodelc") with scripted per-frame
// silence: every frame of 160 samples scores as silence probability its first sample. The
// preprocessor gives one 400-value frame per whole 160 samples, each value the frame's first
// waveform value; the scorer gives each frame the classes (value ÷ 32768, 1 − that).
class ScriptedFsmnModels {
public:
    static constexpr std::size_t frameSamples = 160;

    struct Options {
        std::string featuresOutput = "features";
        std::string scoresOutput = "scores";
        // Writes the preprocessor as a source package instead of a compiled bundle.
        bool preprocessorAsPackage = false;
        // The most frames one preprocessor run gives, as a model that reports fewer might.
        std::size_t maxFrames = 1000000;
    };

    ScriptedFsmnModels();
    explicit ScriptedFsmnModels(Options options);
    ~ScriptedFsmnModels();
    ScriptedFsmnModels(const ScriptedFsmnModels&) = delete;
    ScriptedFsmnModels& operator=(const ScriptedFsmnModels&) = delete;

    // Holds both models.
    const std::filesystem::path& folder() const { return directory_.path(); }

    // One frame of 160 samples per value, each sample that value.
    static std::vector<float> signal(const std::vector<float>& frameSilence);

    // Per preprocessor run: the waveform's first value ÷ 32768 and its length.
    std::vector<float> chunkFirstSamples() const;
    std::vector<std::size_t> chunkLengths() const;
    // Per scorer run: the frames of its input.
    std::vector<std::size_t> scorerFrames() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
