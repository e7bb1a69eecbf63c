// The streaming Sortformer diarizer's whole-recording mode over one hour with a scripted model that costs
// next to nothing, so what is measured is the path around the model: one mel pass over the recording,
// 7,498 chunks sliced, their inputs filled and outputs read back, and the state update with its
// speaker-cache compressions. The floor under the mel pass is BM_KissFFTReal512OneHourOfFrames (as many
// 512-point real FFTs through KISS FFT alone, in Nemotron3DiarizerBench.cpp). Run them in one process:
//   sonqua_bench --benchmark_filter='SortformerProcessComplete|KissFFT|SortformerCacheCompression'
// seconds_per_hour is the wall time of one hour; peak_rss_MiB the process's peak resident size (the hour
// of samples alone is 220 MiB, its features 176 MiB). BM_SortformerCacheCompression is one compression of
// 217 frames to the default 188.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "Sonqua/Diarizer/Sortformer/SortformerDiarizer.h"
#include "Sonqua/Diarizer/SpeakerCacheCompressor.h"
#include "Sonqua/Shared/Runtime/SystemInfo.h"
#include "bench/Sonqua/OneHourAudio.h"
#include "tests/Support/ScriptedSortformerModels.h"

namespace sonqua {
namespace {

void BM_SortformerProcessCompleteOneHour(benchmark::State& state) {
    const auto& audio = bench::oneHourOfAudio();
    tamsel::testing::ScriptedSortformerModels::Options options;
    options.recordsCalls = false;
    options.activity = {{0, 10, 1800}, {1, 1800, 3590}, {2, 600, 700}};
    const tamsel::testing::ScriptedSortformerModels scripted(options);
    SortformerDiarizer diarizer;
    diarizer.initialize(SortformerModels::load(SortformerConfig::defaultConfig(), scripted.package(),
                                               platform::ComputeUnits::cpuOnly));
    double seconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const auto timeline = diarizer.processComplete(audio, std::nullopt, false, true, {});
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        frames = timeline->numFinalizedFrames();
    }
    state.counters["seconds_per_hour"] = seconds / static_cast<double>(state.iterations());
    state.counters["chunks"] =
        static_cast<double>(scripted.calls()) / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["peak_rss_MiB"] = bench::mebibytesOf(SystemInfo::peakResidentMemoryBytes());
}
BENCHMARK(BM_SortformerProcessCompleteOneHour)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_SortformerCacheCompression(benchmark::State& state) {
    constexpr std::size_t frames = 217;
    constexpr std::size_t speakers = 4;
    constexpr std::size_t dims = 512;
    std::mt19937 random(5);
    std::uniform_real_distribution<float> probability(0.0f, 1.0f);
    std::vector<float> preds(frames * speakers);
    for (float& p : preds) {
        p = probability(random);
    }
    std::vector<float> embs(frames * dims);
    for (float& value : embs) {
        value = probability(random);
    }
    const std::vector<float> silence(dims, 0.01f);
    SpeakerCacheCompressor compressor{SpeakerCacheCompressor::Parameters()};
    SpeakerCacheCompressor::Compressed compressed;
    for (auto _ : state) {
        compressor.compress(embs, preds, frames, silence, compressed);
        benchmark::DoNotOptimize(compressed.embs.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_SortformerCacheCompression)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sonqua
