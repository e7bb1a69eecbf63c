// The offline diarizer's second stage on one hour of synthetic input, no model involved:
// - reconstruction alone: 1800 windows of 589 frames (10 s every 2 s), three local speakers each mapped
//   to one of 10 clusters, voted onto one timeline and turned into merged, exclusive segments;
// - the whole clustering stage on 5400 embeddings (three per window) of 10 speakers: agglomerative
//   clustering, VBx, centroids, assignment and reconstruction, with the stage's own timings as counters.
//   sonqua_bench --benchmark_filter='OfflineReconstruction|OfflineClusteringStage'
#include <benchmark/benchmark.h>

#include <random>
#include <vector>

#include "Sonqua/Diarizer/Offline/OfflineClusteringStage.h"
#include "Sonqua/Diarizer/Offline/OfflineReconstruction.h"
#include "tests/Support/ScriptedOfflineModelSet.h"

namespace sonqua {
namespace {

constexpr std::size_t benchWindows = 1800;
constexpr std::size_t benchFrames = 589;
constexpr std::size_t benchClusters = 10;

// Local speaker 0 talks through the first half of every window, 1 through the second, 2 over the middle
// fifth.
SegmentationOutput oneHourOfWindows() {
    SegmentationOutput output;
    output.numChunks = benchWindows;
    output.numFrames = benchFrames;
    output.numSpeakers = 3;
    output.frameDuration = 10.0 / benchFrames;
    for (std::size_t k = 0; k < benchWindows; ++k) {
        output.chunkOffsets.push_back(2.0 * static_cast<double>(k));
        auto& window = output.speakerWeights.emplace_back();
        for (std::size_t f = 0; f < benchFrames; ++f) {
            window.push_back(
                {f < 295 ? 1.0f : 0.0f, f >= 295 ? 1.0f : 0.0f, f >= 236 && f < 354 ? 1.0f : 0.0f});
        }
    }
    return output;
}

std::vector<std::vector<int>> benchClusterMapping() {
    std::vector<std::vector<int>> mapping;
    for (std::size_t k = 0; k < benchWindows; ++k) {
        const int first = static_cast<int>((k / 30) % benchClusters);
        mapping.push_back({first, (first + 1) % int(benchClusters), (first + 2) % int(benchClusters)});
    }
    return mapping;
}

void BM_OfflineReconstructionOneHour(benchmark::State& state) {
    const SegmentationOutput segmentation = oneHourOfWindows();
    const auto mapping = benchClusterMapping();
    std::vector<std::vector<double>> centroids(benchClusters, std::vector<double>(256, 0.0));
    for (std::size_t c = 0; c < benchClusters; ++c) {
        centroids[c][c] = 1;
    }
    const OfflineReconstruction reconstruction({});
    std::size_t segments = 0;
    for (auto _ : state) {
        segments = reconstruction.buildSegments(segmentation, mapping, centroids).size();
    }
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_OfflineReconstructionOneHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_OfflineClusteringStageOneHour(benchmark::State& state) {
    PreparedDiarization prepared;
    prepared.segmentation = oneHourOfWindows();
    const auto mapping = benchClusterMapping();
    std::mt19937 random(5);
    std::normal_distribution<float> noise(0.0f, 0.05f);
    for (std::size_t k = 0; k < benchWindows; ++k) {
        for (std::size_t s = 0; s < 3; ++s) {
            TimedEmbedding embedding;
            embedding.chunkIndex = static_cast<std::int64_t>(k);
            embedding.speakerIndex = static_cast<std::int64_t>(s);
            embedding.startTime = 2.0 * static_cast<double>(k);
            embedding.endTime = embedding.startTime + 5.0;
            embedding.embedding256.resize(256);
            for (float& value : embedding.embedding256) {
                value = noise(random);
            }
            embedding.embedding256[static_cast<std::size_t>(mapping[k][s])] += 30.0f;
            embedding.rho128.assign(embedding.embedding256.begin(), embedding.embedding256.begin() + 128);
            prepared.timedEmbeddings.push_back(std::move(embedding));
        }
    }
    const tamsel::testing::ScriptedOfflineDiarizerModels scripted;
    const OfflineClusteringStage stage({}, tamsel::testing::loadedOfflineModels(scripted),
                                       AppLogger("OfflineDiarizer"));
    PipelineTimings timings;
    std::size_t speakers = 0;
    for (auto _ : state) {
        const DiarizationResult result = stage.cluster(prepared);
        timings = *result.timings;
        speakers = result.speakerDatabase->size();
    }
    state.counters["speakerClusteringSeconds"] = timings.speakerClusteringSeconds;
    state.counters["postProcessingSeconds"] = timings.postProcessingSeconds;
    state.counters["speakers"] = static_cast<double>(speakers);
}
BENCHMARK(BM_OfflineClusteringStageOneHour)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace sonqua
