#pragma once

#include <filesystem>
#include <map>
#include <string>

#include "tests/Support/FakeModelBackend.h"

namespace tamsel::testing {

// The Supertonic-3 model folder: the text encoder, duration predictor and vocoder, every vector estimator
// of every variant, "tts.json" with the default configuration and a "unicode_indexer.json" giving each
// scalar below U+0400 its own value as id. Four scripted back ends (all vector estimators share one). By
// default the duration predictor says 1 s, the text encoder answers a [1, 2, 128] embedding of zeros, each
// vector-estimator step adds 1 to the noisy latent, and the vocoder answers 0.25 for each of the 3072
// samples of every latent frame.
class ScriptedSupertonicModels {
public:
    // Stages by the bundles they run in.
    enum class Stage { durationPredictor, textEncoder, vectorEstimator, vocoder };

    ScriptedSupertonicModels();
    ScriptedSupertonicModels(const ScriptedSupertonicModels&) = delete;
    ScriptedSupertonicModels& operator=(const ScriptedSupertonicModels&) = delete;

    FakeModelBackend& backend(Stage stage) { return backends_.at(stage); }
    const FakeModelBackend& backend(Stage stage) const { return backends_.at(stage); }

    void write(const std::filesystem::path& folder) const;
    // One bundle at its path below the folder without ".mlmodelc", e.g. "VectorEstimatorVariants/
    // VectorEstimator_L128_int4".
    void writeBundle(Stage stage, const std::filesystem::path& folder, const std::string& name) const;
    // A voice style file of the real shapes, every value 0.
    static std::string voiceStyleJSON();
    // The duration predictor's answer, in seconds.
    void setDuration(double seconds);
    // The output a stage's bundles declare and its scripts answer (bundles written after the call).
    void setOutput(Stage stage, std::string name, platform::MultiArrayDataType dataType);

private:
    struct Output {
        std::string name;
        platform::MultiArrayDataType dataType;
    };

    std::map<Stage, FakeModelBackend> backends_;
    std::map<Stage, Output> outputs_;
    double duration_ = 1.0;
};

} // namespace tamsel::testing
