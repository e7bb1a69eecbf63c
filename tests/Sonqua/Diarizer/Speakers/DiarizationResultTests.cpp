/*
 * Checks the value types that carry diarization results: stage timings, chunk embeddings, timed
 * segments and an error message. The tests cover the figures derived from the fields and the JSON
 * form, which is compared as exact text, read back, and then damaged one key at a time to see that
 * reading refuses it.
 */
#include <cmath>
#include <map>
#include <string>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "Sonqua/Diarizer/Speakers/ChunkEmbedding.h"
#include "Sonqua/Diarizer/Speakers/PipelineTimings.h"
#include "Sonqua/Diarizer/Speakers/TimedSpeakerSegment.h"
#include "Sonqua/Shared/DiarizerError.h"

namespace sonqua {
namespace {

using nlohmann::ordered_json;

TEST(PipelineTimingsTest, TotalsPercentagesAndATieForTheBottleneck) {
    // The arguments follow the order of the stages: compilation, loading, segmentation, embedding,
    // clustering, post processing. Inference covers the middle three, so it is 0 here while the
    // whole is 1 + 1 = 2.
    const PipelineTimings timings(1, 0, 0, 0, 0, 1);
    EXPECT_EQ(timings.totalInferenceSeconds, 0);
    EXPECT_EQ(timings.totalProcessingSeconds, 2);
    const std::map<std::string, double> expected{{"Model Compilation", 50}, {"Audio Loading", 0},
                                                 {"Segmentation", 0},       {"Embedding Extraction", 0},
                                                 {"Speaker Clustering", 0}, {"Post Processing", 50}};
    EXPECT_EQ(timings.stagePercentages(), expected);
    // Equal to Post Processing: the earlier stage wins.
    EXPECT_EQ(timings.bottleneckStage(), "Model Compilation");

    const PipelineTimings slowClustering(0.5, 0.25, 2, 3, 4, 0);
    // 2 + 3 + 4, without the 0.75 s of compilation and loading.
    EXPECT_EQ(slowClustering.totalInferenceSeconds, 9);
    EXPECT_EQ(slowClustering.bottleneckStage(), "Speaker Clustering");
}

TEST(PipelineTimingsTest, NothingMeasuredHasNoPercentages) {
    const PipelineTimings zero(0, 0, 0, 0, 0, 0);
    // A total of 0, below 0 or NaN gives an empty map, so no percentage comes from a division by
    // it.
    EXPECT_TRUE(zero.stagePercentages().empty());
    // All stages tie at 0, and the earliest wins again.
    EXPECT_EQ(zero.bottleneckStage(), "Model Compilation");
    EXPECT_TRUE(PipelineTimings(-1, 0, 0, 0, 0, 0).stagePercentages().empty());
    EXPECT_TRUE(PipelineTimings(std::nan(""), 0, 0, 0, 0, 0).stagePercentages().empty());
}

TEST(PipelineTimingsTest, StoredTotalsAreKeptAndEveryKeyIsRequired) {
    // The ordered JSON type keeps keys in the order they were written, which the exact text below
    // depends on.
    const ordered_json written = PipelineTimings(1, 2, 3, 4, 5, 6);
    EXPECT_EQ(written.dump(),
              R"({"modelCompilationSeconds":1.0,"audioLoadingSeconds":2.0,"segmentationSeconds":3.0,)"
              R"("embeddingExtractionSeconds":4.0,"speakerClusteringSeconds":5.0,)"
              R"("postProcessingSeconds":6.0,"totalInferenceSeconds":12.0,"totalProcessingSeconds":21.0})");
    ordered_json disagreeing = written;
    // The stages still add up to 3 + 4 + 5 = 12, so reading back 100 shows that the stored total
    // is taken and not computed anew.
    disagreeing["totalInferenceSeconds"] = 100;
    disagreeing["totalProcessingSeconds"] = 0.5;
    const auto read = disagreeing.get<PipelineTimings>();
    EXPECT_EQ(read.totalInferenceSeconds, 100);
    EXPECT_EQ(read.totalProcessingSeconds, 0.5);
    EXPECT_EQ(read.segmentationSeconds, 3);

    for (const auto& [key, value] : written.items()) {
        // Each round erases from a fresh copy, so one key at a time is missing and the object
        // being iterated stays intact.
        ordered_json missing = written;
        missing.erase(key);
        EXPECT_THROW(missing.get<PipelineTimings>(), nlohmann::json::exception) << key;
    }
    ordered_json wrongKind = written;
    wrongKind["segmentationSeconds"] = "3";
    EXPECT_THROW(wrongKind.get<PipelineTimings>(), nlohmann::json::exception);
}

TEST(ChunkEmbeddingTest, StoredFormRoundTripsWithShortestFloats) {
    // As a double, 0.9f would be written 0.8999999761581421. The expected text has the shortest
    // digits that still give the same float back.
    const ChunkEmbedding embedding{"S2", 7, 1, 12.5, 22.5, {0.9f, -0.1f}, {0.25, 1e-9}};
    const ordered_json written = embedding;
    EXPECT_EQ(written.dump(), R"({"speakerId":"S2","chunkIndex":7,"speakerIndex":1,"startTimeSeconds":12.5,)"
                              R"("endTimeSeconds":22.5,"embedding256":[0.9,-0.1],"rho128":[0.25,1e-09]})");
    EXPECT_EQ(written.get<ChunkEmbedding>(), embedding);
    ordered_json fractional = written;
    // The JSON library by itself would cut 1.5 down to 1 when asked for an integer, so the refusal
    // needs a check of its own.
    fractional["chunkIndex"] = 1.5;
    EXPECT_THROW(fractional.get<ChunkEmbedding>(), nlohmann::json::exception);
    ordered_json missing = written;
    missing.erase("rho128");
    EXPECT_THROW(missing.get<ChunkEmbedding>(), nlohmann::json::exception);
}

TEST(TimedSpeakerSegmentTest, EverySegmentGetsItsOwnIdAndAnUnclampedDuration) {
    const TimedSpeakerSegment first("1", {0.5f}, 2.0f, 3.5f, 0.8f);
    const TimedSpeakerSegment second("1", {0.5f}, 2.0f, 3.5f, 0.8f);
    // Equal arguments still give two ids, so a segment's identity does not come from its content.
    EXPECT_NE(first.id, second.id);
    EXPECT_FLOAT_EQ(first.durationSeconds(), 1.5f);
    // An end before the start gives 3 - 4 = -1 and is not raised to 0.
    EXPECT_FLOAT_EQ(TimedSpeakerSegment("1", {}, 4.0f, 3.0f, 0).durationSeconds(), -1.0f);
}

TEST(DiarizerErrorTest, AnEmptyProcessingMessageKeepsTheBlank) {
    EXPECT_STREQ(DiarizerError::processingFailed("").what(), "Processing failed: ");
}

} // namespace
} // namespace sonqua
