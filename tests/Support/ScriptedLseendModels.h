#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// An LS-EEND bundle with the real model's eight inputs ("features", the six state arrays,
// "valid_mask"), seven outputs ("probs" and the six "*_new" states) and an embedded "config", whose
// probabilities are scripted per chunk. Every new state is the old one plus 1, so the state counts the
// chunks run since it was last zero: the probabilities of a prediction are those of that chunk number,
// and tests see the state advance, roll back and reset. The bundle runs on a back end registered for
// the object's lifetime; models loaded from it (also through the hub) keep working afterwards.
class ScriptedLseendModel {
public:
    // The embedded configuration; small sizes that keep the arithmetic checkable.
    struct Config {
        int chunkSize = 10;
        float frameDurationSeconds = 0.02f;
        int maxSpeakers = 4;
        int sampleRate = 8000;
        int maxNspks = 4;
        int hopLength = 80;
        int winLength = 200;
        int nMels = 8;
        int contextSize = 3;
        int subsampling = 2;
        int convDelay = 3;
        int nUnits = 8;
        int nHeads = 2;
        int encNLayers = 2;
        int decNLayers = 1;
        int convKernelSize = 3;

        int melFrames() const { return (chunkSize - 1) * subsampling + 2 * contextSize + 1; }
        // Audio samples per chunk.
        int chunkSamples() const { return chunkSize * subsampling * hopLength; }
    };

    // The probability of `speaker` in `frame` of the chunk with this number (0 for the first chunk
    // after the state was zero).
    using Script = std::function<float(std::size_t chunk, std::size_t frame, std::size_t speaker)>;

    struct Options {
        Config config;
        // Writes the configuration's keys in snake_case ("enc_n_layers").
        bool snakeCaseKeys = false;
        // Leaves "config" out of the creator metadata.
        bool withoutConfig = false;
        // The model refuses output backings, as some compiled models do.
        bool refusesOutputBackings = false;
        // Silence (0.01) everywhere when not given.
        Script probabilities;
    };

    ScriptedLseendModel();
    explicit ScriptedLseendModel(Options options);
    ~ScriptedLseendModel();
    ScriptedLseendModel(const ScriptedLseendModel&) = delete;
    ScriptedLseendModel& operator=(const ScriptedLseendModel&) = delete;

    const Options& options() const { return options_; }
    // The compiled bundle, for loading or for the hub to publish.
    const std::filesystem::path& bundle() const { return bundle_; }
    // The embedded configuration as JSON text.
    std::string configText() const;

    std::size_t calls() const;
    // The chunk number each prediction saw in its state (the "enc_scale" value).
    std::vector<std::size_t> chunkNumbers() const;
    // What each prediction got as "valid_mask" and as "features".
    std::vector<std::vector<float>> masks() const;
    std::vector<std::vector<float>> features() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::string backendName_;
    std::filesystem::path bundle_;
};

} // namespace tamsel::testing
