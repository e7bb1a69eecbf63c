/*
 * Holds the durations of six stages and derives totals, percentages and the slowest stage from
 * them. A private helper pairs each duration with its display name, and both the percentages and
 * the slowest stage walk that one list. Reading from JSON takes the two totals from the input
 * instead of adding them up again.
 */
#include "Sonqua/Diarizer/Speakers/PipelineTimings.h"

#include <array>
#include <utility>

#include <nlohmann/json.hpp>

#include "Sonqua/Shared/JSONFields.h"

namespace sonqua {
namespace {

using Stage = std::pair<const char*, double>;

// The order here decides ties in bottleneckStage. The names are string literals, so the pointers
// stay valid after the array is gone.
std::array<Stage, 6> stages(const PipelineTimings& timings) {
    return {{{"Model Compilation", timings.modelCompilationSeconds},
             {"Audio Loading", timings.audioLoadingSeconds},
             {"Segmentation", timings.segmentationSeconds},
             {"Embedding Extraction", timings.embeddingExtractionSeconds},
             {"Speaker Clustering", timings.speakerClusteringSeconds},
             {"Post Processing", timings.postProcessingSeconds}}};
}

} // namespace

// The totals are summed from the parameters. Stages of 1, 2, 3, 4, 5 and 6 seconds give 3 + 4 + 5
// = 12 for inference and 21 overall.
PipelineTimings::PipelineTimings(double modelCompilation, double audioLoading, double segmentation,
                                 double embeddingExtraction, double speakerClustering, double postProcessing)
    : modelCompilationSeconds(modelCompilation), audioLoadingSeconds(audioLoading),
      segmentationSeconds(segmentation), embeddingExtractionSeconds(embeddingExtraction),
      speakerClusteringSeconds(speakerClustering), postProcessingSeconds(postProcessing),
      totalInferenceSeconds(segmentation + embeddingExtraction + speakerClustering),
      totalProcessingSeconds(modelCompilation + audioLoading + segmentation + embeddingExtraction +
                             speakerClustering + postProcessing) {}

std::map<std::string, double> PipelineTimings::stagePercentages() const {
    std::map<std::string, double> percentages;
    // The negated test also catches a NaN total, and it keeps the division below away from zero.
    if (!(totalProcessingSeconds > 0)) {
        return percentages;
    }
    for (const auto& [name, seconds] : stages(*this)) {
        // A stage of 4 s in a total of 10 s gives 40. The shares add up to about 100 only while
        // the total matches the stages, which a decoded value need not do.
        percentages[name] = seconds / totalProcessingSeconds * 100;
    }
    return percentages;
}

std::string PipelineTimings::bottleneckStage() const {
    const auto all = stages(*this);
    // Starting from the first stage means that a value with all zeros answers "Model Compilation".
    Stage slowest = all.front();
    for (const Stage& stage : all) {
        if (stage.second > slowest.second) {
            slowest = stage;
        }
    }
    return slowest.first;
}

void to_json(nlohmann::ordered_json& json, const PipelineTimings& timings) {
    json = nlohmann::ordered_json{{"modelCompilationSeconds", timings.modelCompilationSeconds},
                                  {"audioLoadingSeconds", timings.audioLoadingSeconds},
                                  {"segmentationSeconds", timings.segmentationSeconds},
                                  {"embeddingExtractionSeconds", timings.embeddingExtractionSeconds},
                                  {"speakerClusteringSeconds", timings.speakerClusteringSeconds},
                                  {"postProcessingSeconds", timings.postProcessingSeconds},
                                  {"totalInferenceSeconds", timings.totalInferenceSeconds},
                                  {"totalProcessingSeconds", timings.totalProcessingSeconds}};
}

void from_json(const nlohmann::ordered_json& json, PipelineTimings& timings) {
    // Decoding into a local leaves the caller's value untouched when a key fails.
    PipelineTimings decoded;
    decoded.modelCompilationSeconds = JSONFields::required<double>(json, "modelCompilationSeconds");
    decoded.audioLoadingSeconds = JSONFields::required<double>(json, "audioLoadingSeconds");
    decoded.segmentationSeconds = JSONFields::required<double>(json, "segmentationSeconds");
    decoded.embeddingExtractionSeconds = JSONFields::required<double>(json, "embeddingExtractionSeconds");
    decoded.speakerClusteringSeconds = JSONFields::required<double>(json, "speakerClusteringSeconds");
    decoded.postProcessingSeconds = JSONFields::required<double>(json, "postProcessingSeconds");
    decoded.totalInferenceSeconds = JSONFields::required<double>(json, "totalInferenceSeconds");
    decoded.totalProcessingSeconds = JSONFields::required<double>(json, "totalProcessingSeconds");
    timings = decoded;
}

} // namespace sonqua
