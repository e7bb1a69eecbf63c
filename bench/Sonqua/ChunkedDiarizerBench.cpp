// The chunked diarizer over one hour of audio (360 chunks of 10 s, one voice in each) with scripted models
// that cost next to nothing, so what is measured is the path around the models: chunk buffering, input
// arrays, powerset decoding, masks, the embedding window, speaker matching and segment building. Beside
// it, copying the same hour into the two model inputs (the segmentation chunk and the embedding window)
// with std::memcpy alone: the floor. Run both in one process:
//   sonqua_bench --benchmark_filter='ChunkedDiarizer|ChunkedInputCopy'
// seconds_per_hour is the wall time of one hour, per_chunk_ms its share per chunk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "Sonqua/Diarizer/Chunked/DiarizerManager.h"
#include "tests/Support/ScriptedChunkedDiarizerModels.h"

namespace sonqua {
namespace {

constexpr std::size_t chunkedBenchChunk = 160000;
constexpr std::size_t chunkedBenchChunks = 360;

const std::vector<float>& chunkedBenchHour() {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(chunkedBenchChunk * chunkedBenchChunks);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * double(i) / 16000));
        }
        return samples;
    }();
    return audio;
}

void BM_ChunkedDiarizerOneHour(benchmark::State& state) {
    const auto& audio = chunkedBenchHour();
    using Scripted = tamsel::testing::ScriptedChunkedDiarizerModels;
    // Local speaker 0 talks through every chunk.
    const std::vector<float> scores = Scripted::powersetScores([](std::size_t) { return 1; });
    Scripted::Options options;
    options.segmentation = [scores](std::size_t) { return scores; };
    options.recordsCalls = false;
    const Scripted scripted(options);
    const DiarizerModels models =
        DiarizerModels::load(scripted.segmentationBundle(), scripted.embeddingBundle(),
                             platform::ModelConfiguration{.computeUnits = platform::ComputeUnits::cpuOnly});
    double seconds = 0;
    std::size_t segments = 0;
    for (auto _ : state) {
        DiarizerManager diarizer;
        diarizer.initialize(models);
        const auto started = std::chrono::steady_clock::now();
        const DiarizationResult result = diarizer.performCompleteDiarization(audio);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        segments = result.segments.size();
        benchmark::DoNotOptimize(result.segments.data());
    }
    const double perHour = seconds / static_cast<double>(state.iterations());
    state.counters["seconds_per_hour"] = perHour;
    state.counters["per_chunk_ms"] = perHour * 1000 / chunkedBenchChunks;
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_ChunkedDiarizerOneHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

void BM_ChunkedInputCopyOneHour(benchmark::State& state) {
    const auto& audio = chunkedBenchHour();
    std::vector<float> segmentationInput(chunkedBenchChunk);
    std::vector<float> embeddingWindow(3 * chunkedBenchChunk);
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (std::size_t chunk = 0; chunk < chunkedBenchChunks; ++chunk) {
            const float* source = audio.data() + chunk * chunkedBenchChunk;
            std::memcpy(segmentationInput.data(), source, chunkedBenchChunk * sizeof(float));
            std::memcpy(embeddingWindow.data(), source, chunkedBenchChunk * sizeof(float));
            benchmark::DoNotOptimize(segmentationInput.data());
            benchmark::DoNotOptimize(embeddingWindow.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    const double perHour = seconds / static_cast<double>(state.iterations());
    state.counters["seconds_per_hour"] = perHour;
    state.counters["per_chunk_ms"] = perHour * 1000 / chunkedBenchChunks;
}
BENCHMARK(BM_ChunkedInputCopyOneHour)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace sonqua
