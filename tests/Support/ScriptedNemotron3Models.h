#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// A Nemotron 3 diarization bundle with its side files, whose speaker probabilities follow a script of
// who speaks when in the recording. Either graph form, with the inputs and outputs of the real one for
// the chunk geometry given (by default the offline preset's), Float32 or Float16 outputs, optionally
// refusing output backings. The bundle runs on a back end registered for the object's lifetime.
//
// Chunk rows of the output come after the speaker-cache and FIFO rows the model is fed; a row's time is
// that of its frame in the recording (the model counts chunks from the first one of a recording, fed
// with an empty cache and FIFO; configurations without left context). The monolithic graph knows the
// cache and FIFO lengths from its inputs; the split graph sees only the filled rows and takes the chunk
// as the last window of them (exact for the first chunk and every full one). Cache and FIFO rows, and
// rows after the chunk, are silent. "chunk_pre_encode_embs" row j holds, in every value, the absolute
// encoder frame of that row.
class ScriptedNemotron3Models {
public:
    // One speaker slot active over [startSeconds, endSeconds), compared in whole 10 ms frames.
    struct Activity {
        int slot = 0;
        double startSeconds = 0;
        double endSeconds = 0;
    };

    struct Options {
        bool splitGraph = false;
        std::string modelFileName = "Nemotron3Diarizer_offline.mlmodelc";
        int chunkLen = 340;
        int chunkRightContext = 40;
        int fifoLen = 40;
        int spkcacheLen = 264;
        platform::MultiArrayDataType outputType = platform::MultiArrayDataType::float32;
        bool acceptsOutputBackings = true;
        // Off for benchmarks: the calls are then only counted.
        bool recordsCalls = true;
        std::vector<Activity> activity;
        float activeProbability = 0.9f;
        float silentProbability = 0.05f;
    };

    ScriptedNemotron3Models();
    explicit ScriptedNemotron3Models(Options options);
    ~ScriptedNemotron3Models();
    ScriptedNemotron3Models(const ScriptedNemotron3Models&) = delete;
    ScriptedNemotron3Models& operator=(const ScriptedNemotron3Models&) = delete;

    const Options& options() const { return options_; }

    // The compiled bundle (with "model.mil", "analytics/coremldata.bin" and "weights/weight.bin"
    // beside its description) at `location`.
    void writeBundle(const std::filesystem::path& location) const;
    // The same description as a source package at `location`.
    void writePackage(const std::filesystem::path& location) const;
    // "learnable_sil_emb.bin" (512 floats, each 0.5) and, for the split graph, "pre_encode_proj_t.bin".
    void writeSideFiles(const std::filesystem::path& folder) const;
    // The bundle under its repository path ("monolithic/v2" or "split", then the file name) and the side
    // files, as the repository lays them out below `repositoryFolder`; returns the bundle's location.
    std::filesystem::path writeRepository(const std::filesystem::path& repositoryFolder) const;
    // A flat folder for loading from a directory: bundle and side files side by side.
    const std::filesystem::path& folder() const { return directory_.path(); }

    // The projection the split graph's side file holds: 1024 rows of 512 values, row-major.
    static std::vector<float> projection();
    static constexpr float silenceValue = 0.5f;

    // The next `count` predictions throw.
    void failNext(std::size_t count);
    std::size_t calls() const;
    // Every input of every call, in index order (recorded when recordsCalls is set).
    std::vector<std::map<std::string, std::vector<float>>> inputs() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::string backendName_;
};

} // namespace tamsel::testing
