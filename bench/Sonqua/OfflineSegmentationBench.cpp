// The offline segmentation over one hour (1800 overlapping windows of 10 s every 2 s, in batches of 32)
// with a scripted model that answers with fixed scores, so what is measured is the path around the
// model: the overlapping window fill, the batch input arrays and the powerset decoding of every frame.
// Beside it, copying the same windows into the batch arrays with std::memcpy alone: the floor. Run both
// in one process:
//   sonqua_bench --benchmark_filter='OfflineSegmentation|OfflineSegmentationCopy'
// The preparation as a whole: the same segmentation with two local speakers per window (frames 0-299 and
// 300-588), then the embedding extraction of its 3600 masks with FBank, embedding and PLDA models that answer
// at no cost; beside it, the floor of copying every window into the segmentation batch and again into its
// own FBank input:
//   sonqua_bench --benchmark_filter='OfflinePreparation'
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Diarizer/Offline/OfflineEmbeddingExtractor.h"
#include "Sonqua/Diarizer/Offline/OfflineSegmentationProcessor.h"
#include "bench/Sonqua/OneHourAudio.h"
#include "tests/Support/ScriptedOfflineDiarizerModels.h"

namespace sonqua {
namespace {

constexpr std::size_t offlineBenchWindow = 160000;
constexpr std::size_t offlineBenchStep = 32000;

void BM_OfflineSegmentationOneHour(benchmark::State& state) {
    using Scripted = tamsel::testing::ScriptedOfflineDiarizerModels;
    const std::vector<float> scores = Scripted::powersetScores([](std::size_t f) { return int(f % 7); });
    const Scripted scripted(
        {.segmentation = [scores](std::int64_t) { return scores; }, .recordsWindows = false});
    const auto model = platform::Model::load(scripted.bundle("Segmentation"));
    const ArrayAudioSampleSource audio(bench::oneHourOfAudio());
    const OfflineSegmentationProcessor processor;
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const SegmentationOutput output = processor.process(audio, *model, OfflineDiarizerConfig());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        benchmark::DoNotOptimize(output.speakerWeights.data());
    }
    state.counters["seconds_per_hour"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OfflineSegmentationOneHour)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_OfflineSegmentationCopyOneHour(benchmark::State& state) {
    const auto& audio = bench::oneHourOfAudio();
    std::vector<float> batch(32 * offlineBenchWindow);
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::size_t row = 0;
        for (std::size_t start = 0; start < audio.size(); start += offlineBenchStep) {
            const std::size_t count = std::min(offlineBenchWindow, audio.size() - start);
            float* destination = batch.data() + row * offlineBenchWindow;
            std::memcpy(destination, audio.data() + start, count * sizeof(float));
            std::memset(destination + count, 0, (offlineBenchWindow - count) * sizeof(float));
            row = (row + 1) % 32;
            benchmark::DoNotOptimize(batch.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["seconds_per_hour"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OfflineSegmentationCopyOneHour)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_OfflinePreparationOneHour(benchmark::State& state) {
    using Scripted = tamsel::testing::ScriptedOfflineDiarizerModels;
    const std::vector<float> scores = Scripted::powersetScores([](std::size_t f) { return f < 300 ? 1 : 2; });
    const Scripted scripted(
        {.segmentation = [scores](std::int64_t) { return scores; }, .recordsWindows = false});
    const auto segmentationModel = platform::Model::load(scripted.bundle("Segmentation"));
    const OfflineEmbeddingExtractor extractor(
        platform::Model::load(scripted.bundle("FBank")), platform::Model::load(scripted.bundle("Embedding")),
        PLDATransform(platform::Model::load(scripted.bundle("PldaRho")), {}), OfflineDiarizerConfig());
    const ArrayAudioSampleSource audio(bench::oneHourOfAudio());
    const OfflineSegmentationProcessor processor;
    double seconds = 0;
    std::size_t embeddings = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const SegmentationOutput output =
            processor.process(audio, *segmentationModel, OfflineDiarizerConfig());
        embeddings = extractor.extractEmbeddings(audio, output).size();
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["seconds_per_hour"] = seconds / static_cast<double>(state.iterations());
    state.counters["embeddings"] = static_cast<double>(embeddings);
}
BENCHMARK(BM_OfflinePreparationOneHour)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

void BM_OfflinePreparationCopyOneHour(benchmark::State& state) {
    const auto& audio = bench::oneHourOfAudio();
    std::vector<float> batch(32 * offlineBenchWindow);
    std::vector<float> fbankInput(offlineBenchWindow);
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        std::size_t row = 0;
        for (std::size_t start = 0; start < audio.size(); start += offlineBenchStep) {
            const std::size_t count = std::min(offlineBenchWindow, audio.size() - start);
            for (float* destination : {batch.data() + row * offlineBenchWindow, fbankInput.data()}) {
                std::memcpy(destination, audio.data() + start, count * sizeof(float));
                std::memset(destination + count, 0, (offlineBenchWindow - count) * sizeof(float));
            }
            row = (row + 1) % 32;
            benchmark::DoNotOptimize(batch.data());
            benchmark::DoNotOptimize(fbankInput.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    state.counters["seconds_per_hour"] = seconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_OfflinePreparationCopyOneHour)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

} // namespace
} // namespace sonqua
