#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// One speaker slot active over [startSeconds, endSeconds), compared in whole 80 ms frames.
struct SortformerActivity {
    int slot = 0;
    double startSeconds = 0;
    double endSeconds = 0;
};

// A streaming Sortformer bundle whose speaker probabilities follow a script of who speaks when in the
// recording, with the inputs of the real one for a chunk geometry (by default the `fastV2_1` preset's).
// The back end is registered for the object's lifetime. Plain numbers only: the test support library
// does not depend on the speech-model package.
//
// Row j of "chunk_pre_encoder_embs" holds, in every value, the recording frame of chunk row j; so do
// the FIFO and speaker-cache frames fed back, and the model scores those rows by the frame their
// first value names. Chunk rows follow the speaker-cache and FIFO rows of the predictions; the model
// counts chunks from a call fed with an empty cache and FIFO, or from restartRecording(), and takes
// the frames before the core from the chunk's mel length.
class ScriptedSortformerModels {
public:
    struct Options {
        // Encoder frames.
        int chunkLen = 6;
        int chunkLeftContext = 1;
        int chunkRightContext = 7;
        int fifoLen = 40;
        int spkcacheLen = 188;
        // The outputs under their "_out" names, or under the plain ones.
        bool outNames = true;
        // Float16 is written only under "chunk_pre_encoder_embs_out".
        platform::MultiArrayDataType embeddingType = platform::MultiArrayDataType::float32;
        // The frame count the model reports; by default the chunk's mel length in encoder frames.
        std::optional<std::int32_t> reportedFrames;
        // Prediction values cut to this many.
        std::optional<std::size_t> predictionValues;
        std::vector<SortformerActivity> activity;
        float activeProbability = 0.9f;
        float silentProbability = 0.05f;
        // Creator metadata of the bundle (the embedded configuration's keys, for example).
        std::map<std::string, std::string> metadata;
        // Off for benchmarks: the calls are then only counted.
        bool recordsCalls = true;
    };

    // One model call's inputs.
    struct Call {
        std::int32_t chunkLength = 0;
        std::int32_t spkcacheLength = 0;
        std::int32_t fifoLength = 0;
        std::vector<float> chunk;
        std::vector<float> spkcache;
        std::vector<float> fifo;
    };

    ScriptedSortformerModels();
    explicit ScriptedSortformerModels(Options options);
    ~ScriptedSortformerModels();
    ScriptedSortformerModels(const ScriptedSortformerModels&) = delete;
    ScriptedSortformerModels& operator=(const ScriptedSortformerModels&) = delete;

    const Options& options() const { return options_; }
    // The compiled bundle at `location`.
    void writeBundle(const std::filesystem::path& location) const;
    // The source package the local loader compiles: folder()/"Sortformer.mlpackage".
    const std::filesystem::path& package() const { return package_; }
    // The bundle at `bundlePath` below the repository folder; returns its location.
    std::filesystem::path
    writeRepository(const std::filesystem::path& repositoryFolder,
                    const std::string& bundlePath = "v3/fp16/Sortformer_v2.1.mlmodelc") const;

    // The next chunk is the first of a recording.
    void restartRecording();
    void failNext(std::size_t count);
    std::size_t calls() const;
    std::vector<Call> recordedCalls() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::filesystem::path package_;
    std::shared_ptr<Shared> shared_;
    std::string backendName_;
};

// The offline Sortformer bundle: "mel" [1, 128, 3072] and "mel_length" in, "speaker_preds" [1, frames, 4]
// out, scored by the script for window w's output frame i at recording frame w × hop + i, window slot k
// reporting global slot permutation[k] (a window without a permutation reports the identity). Windows
// count from construction or restartRecording().
class ScriptedOfflineSortformerModels {
public:
    struct Options {
        std::vector<SortformerActivity> activity;
        float activeProbability = 0.9f;
        float silentProbability = 0.05f;
        int hopOutputFrames = 284;
        // Output frames of "speaker_preds".
        std::size_t outputFrames = 384;
        std::vector<std::array<int, 4>> windowPermutations;
    };

    ScriptedOfflineSortformerModels();
    explicit ScriptedOfflineSortformerModels(Options options);
    ~ScriptedOfflineSortformerModels();
    ScriptedOfflineSortformerModels(const ScriptedOfflineSortformerModels&) = delete;
    ScriptedOfflineSortformerModels& operator=(const ScriptedOfflineSortformerModels&) = delete;

    // The compiled bundle: folder()/"SortformerOffline_v2.1.mlmodelc".
    const std::filesystem::path& bundle() const { return bundle_; }
    void writeBundle(const std::filesystem::path& location) const;
    void restartRecording();
    // "mel_length" of every call, and the mel array of the last one.
    std::vector<std::int32_t> melLengths() const;
    std::vector<float> lastMel() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::filesystem::path bundle_;
    std::shared_ptr<Shared> shared_;
    std::string backendName_;
};

} // namespace tamsel::testing
