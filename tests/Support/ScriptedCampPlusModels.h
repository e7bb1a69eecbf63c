#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// The CAM++ pair in one folder: "CamPlusPreprocessor" ("waveform" [1, n] to "features" [1, n], the
// waveform echoed) and "CamPlusPlus.mlmodelc" ("feats" [1, n] to "embedding" [1, k], scripted values).
// Either output can be renamed away, and the preprocessor written as a source package. The bundles run
// on back ends registered for the object's lifetime.
class ScriptedCampPlusModels {
public:
    struct Options {
        // What the embedding model returns, whatever it is fed.
        std::vector<float> embedding{3, 4};
        std::string featuresOutput = "features";
        std::string embeddingOutput = "embedding";
        bool preprocessorAsPackage = false;
    };

    ScriptedCampPlusModels();
    explicit ScriptedCampPlusModels(Options options);
    ~ScriptedCampPlusModels();
    ScriptedCampPlusModels(const ScriptedCampPlusModels&) = delete;
    ScriptedCampPlusModels& operator=(const ScriptedCampPlusModels&) = delete;

    // Holds the two models and nothing else.
    const std::filesystem::path& folder() const { return directory_.path(); }

    // Per preprocessor call its "waveform"; per model call its "feats".
    std::vector<std::vector<float>> waveforms() const;
    std::vector<std::vector<float>> features() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
