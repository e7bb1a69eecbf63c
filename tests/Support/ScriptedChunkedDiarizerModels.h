#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Platform/ML/MultiArrayDataType.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::testing {

// The chunked diarizer's pair in one folder: "pyannote_segmentation.mlmodelc" ("audio" [1, 1, 160000]
// to "segments", by default float32 [1, 589, 7]) and "wespeaker_v2.mlmodelc" ("waveform" [3, 160000]
// and "mask" [3, F] to "embedding", by default [3, 256]). Both outputs follow scripts, per call and, for
// the embedding, per mask; either model can be made to lack its output, and its declared shape and type
// set, as a damaged download might. The bundles run on back ends registered for the object's lifetime;
// models loaded from them (also through the hub) keep working afterwards.
class ScriptedChunkedDiarizerModels {
public:
    static constexpr std::size_t frames = 589;
    static constexpr std::size_t classes = 7;
    static constexpr std::size_t embeddingSize = 256;

    // The scores of the segmentation call with this index, frame after frame, as many as the declared
    // output holds (missing values are 0).
    using SegmentationScript = std::function<std::vector<float>(std::size_t call)>;
    // The embedding of the embedding call with this index, given row 0 of its mask (missing values are 0).
    using EmbeddingScript =
        std::function<std::vector<float>(std::size_t call, const std::vector<float>& mask)>;

    struct Options {
        // Class 0 (nobody) in every frame when not given.
        SegmentationScript segmentation;
        // 256 values of 0.1 when not given.
        EmbeddingScript embedding;
        // Another name leaves the model without "segments" or "embedding".
        std::string segmentsOutput = "segments";
        std::vector<std::size_t> segmentsShape{1, frames, classes};
        platform::MultiArrayDataType segmentsType = platform::MultiArrayDataType::float32;
        std::string embeddingOutput = "embedding";
        std::vector<std::size_t> embeddingShape{3, embeddingSize};
        // Off for benchmarks: the calls are then only counted.
        bool recordsCalls = true;
    };

    ScriptedChunkedDiarizerModels();
    explicit ScriptedChunkedDiarizerModels(Options options);
    ~ScriptedChunkedDiarizerModels();
    ScriptedChunkedDiarizerModels(const ScriptedChunkedDiarizerModels&) = delete;
    ScriptedChunkedDiarizerModels& operator=(const ScriptedChunkedDiarizerModels&) = delete;

    // Holds the two compiled bundles and nothing else.
    const std::filesystem::path& folder() const { return directory_.path(); }
    std::filesystem::path segmentationBundle() const;
    std::filesystem::path embeddingBundle() const;

    // One-hot scores over 589 frames: frame f's winning class is winningClass(f).
    static std::vector<float> powersetScores(const std::function<int(std::size_t frame)>& winningClass);

    std::size_t segmentationCalls() const;
    std::size_t embeddingCalls() const;
    // Per segmentation call, its "audio"; per embedding call, its "waveform" and "mask" (all rows).
    std::vector<std::vector<float>> audioInputs() const;
    std::vector<std::vector<float>> waveformInputs() const;
    std::vector<std::vector<float>> maskInputs() const;

    struct Shared;

private:
    Options options_;
    TemporaryDirectory directory_;
    std::shared_ptr<Shared> shared_;
    std::vector<std::string> backendNames_;
};

} // namespace tamsel::testing
