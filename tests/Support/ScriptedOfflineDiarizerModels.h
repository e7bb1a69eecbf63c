#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// The offline diarizer's four bundles and its PLDA parameters in one folder: "Segmentation.mlmodelc"
// ("audio" [B, 1, 160000] to "segments" [B, 589, 7], scripted below), "FBank.mlmodelc" ("audio" echoed as
// "fbank_features"), "Embedding.mlmodelc" ("fbank_features" and "weights" [1, 589] to "embedding" [1, 256],
// scripted below, 0.1 everywhere by default) and "PldaRho.mlmodelc" ("embeddings"
// [B, 256] to "rho" [B, 128], row i holding the first 128 values of embedding i), plus
// "plda-parameters.json" with 128 psi values of 1. The segmentation scores are scripted by window start,
// which the model reads from the window's first sample (so the test audio holds each sample's index). The
// PldaRho model can answer with fewer rows than asked or fail its warm-up (a call on one all-zero embedding).
// The bundles run on back ends registered for the object's lifetime.
class ScriptedOfflineDiarizerModels {
public:
    static constexpr std::size_t frames = 589;
    static constexpr std::size_t classes = 7;

    // The frames × classes scores of the window starting at this sample.
    using SegmentationScript = std::function<std::vector<float>(std::int64_t windowStart)>;
    // The 256 values of the embedding of these FBank features (the window's samples) under these weights.
    using EmbeddingScript = std::function<std::vector<float>(const std::vector<float>& features,
                                                             const std::vector<float>& weights)>;

    struct Options {
        // All zeros when not given.
        SegmentationScript segmentation;
        // 256 values of 0.1 when not given.
        EmbeddingScript embedding;
        // The shape of "segments" for a batch of B windows; [B, 589, 7] when empty.
        std::vector<std::size_t> segmentsShape;
        // Rows left out of every non-warm-up PldaRho answer.
        std::size_t rhoRowsShort = 0;
        bool warmupFails = false;
        // Off for benchmarks: segmentation windows are then not kept.
        bool recordsWindows = true;
    };

    ScriptedOfflineDiarizerModels();
    explicit ScriptedOfflineDiarizerModels(Options options);
    ~ScriptedOfflineDiarizerModels();
    ScriptedOfflineDiarizerModels(const ScriptedOfflineDiarizerModels&) = delete;
    ScriptedOfflineDiarizerModels& operator=(const ScriptedOfflineDiarizerModels&) = delete;

    const std::filesystem::path& folder() const { return directory_.path(); }
    std::filesystem::path bundle(const std::string& name) const { return folder() / (name + ".mlmodelc"); }

    // One-hot scores: frame f's winning class is winningClass(f).
    static std::vector<float> powersetScores(const std::function<int(std::size_t frame)>& winningClass);

    // The batch size of every segmentation call after the warm-up, and every window it was given.
    std::vector<std::size_t> segmentationBatchSizes() const;
    std::vector<std::vector<float>> segmentationWindows() const;
    // The batch size of every PldaRho call, the warm-ups included, in order.
    std::vector<std::size_t> pldaBatchSizes() const;
    // The weights of every embedding call whose weights are not all zero (the warm-up's are), in order.
    std::vector<std::vector<float>> embeddingWeights() const;
    // The number of FBank calls, the warm-ups included.
    std::size_t fbankCalls() const;

    struct Shared;

private:
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
