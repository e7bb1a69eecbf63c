#pragma once

#include <map>
#include <string>

#include <nlohmann/json_fwd.hpp>

namespace sonqua {

// How long each stage of one diarization run took, in seconds, with the two totals derived when the
// value is made. A stored value keeps the totals it was stored with.
struct PipelineTimings {
    PipelineTimings() = default;
    PipelineTimings(double modelCompilation, double audioLoading, double segmentation,
                    double embeddingExtraction, double speakerClustering, double postProcessing);

    // Each stage's share of totalProcessingSeconds, in percent, by the stage's name ("Model Compilation",
    // "Audio Loading", "Segmentation", "Embedding Extraction", "Speaker Clustering", "Post Processing");
    // empty unless the total is above zero.
    std::map<std::string, double> stagePercentages() const;
    // The name of the slowest stage; a tie goes to the earlier stage.
    std::string bottleneckStage() const;

    double modelCompilationSeconds = 0;
    double audioLoadingSeconds = 0;
    double segmentationSeconds = 0;
    double embeddingExtractionSeconds = 0;
    double speakerClusteringSeconds = 0;
    double postProcessingSeconds = 0;
    // Segmentation, embedding extraction and clustering.
    double totalInferenceSeconds = 0;
    // All six stages.
    double totalProcessingSeconds = 0;

    friend bool operator==(const PipelineTimings&, const PipelineTimings&) = default;
};

// One object keyed by the field names; every key is required on reading.
void to_json(nlohmann::ordered_json& json, const PipelineTimings& timings);
void from_json(const nlohmann::ordered_json& json, PipelineTimings& timings);

} // namespace sonqua
