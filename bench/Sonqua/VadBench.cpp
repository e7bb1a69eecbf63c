// Voice activity over an hour of audio: the streaming path window by window on a scripted Silero
// model that costs next to nothing (its probability is the mean of its window), so the figures are
// the detector's own work around the model; and batch segmentation of an hour's window results.
// A channel-hour at 16 kHz is 14 063 windows of 4096 samples.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <vector>

#include "Sonqua/Audio/VadManager.h"
#include "Sonqua/Shared/AppLogger.h"
#include "tests/Support/ScriptedVadModels.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedSileroModel;

constexpr std::size_t windowsPerHour = 14063;

VadConfig benchVadConfig() {
    VadConfig config;
    config.defaultThreshold = 0.5f;
    return config;
}

// Speech turns of 2 to 20 s separated by pauses of 0.3 to 3 s, with noisy probabilities around
// the thresholds, as a meeting channel gives them.
std::vector<float> hourOfProbabilities() {
    std::mt19937 random(25);
    std::uniform_int_distribution<int> speechWindows(8, 78);
    std::uniform_int_distribution<int> pauseWindows(1, 12);
    std::uniform_real_distribution<float> speech(0.45f, 1.0f);
    std::uniform_real_distribution<float> pause(0.0f, 0.4f);
    std::vector<float> probabilities;
    probabilities.reserve(windowsPerHour);
    while (probabilities.size() < windowsPerHour) {
        for (int i = speechWindows(random); i > 0 && probabilities.size() < windowsPerHour; --i) {
            probabilities.push_back(speech(random));
        }
        for (int i = pauseWindows(random); i > 0 && probabilities.size() < windowsPerHour; --i) {
            probabilities.push_back(pause(random));
        }
    }
    return probabilities;
}

void BM_VadStreamingWindows(benchmark::State& state) {
    AppLogger::setMirrorsToConsole(false);
    ScriptedSileroModel model(ScriptedSileroModel::Options{.recordsCalls = false});
    VadManager manager(benchVadConfig(), model.model());
    const std::vector<float> probabilities = hourOfProbabilities();
    // A few hundred distinct windows, reused round the hour.
    std::vector<std::vector<float>> windows;
    for (std::size_t i = 0; i < 256; ++i) {
        windows.push_back(ScriptedSileroModel::signal({probabilities[i]}));
    }
    const VadSegmentationConfig config = VadSegmentationConfig::defaultConfig();
    VadStreamState stream = VadManager::makeStreamState();
    std::size_t index = 0;
    std::int64_t events = 0;
    for (auto _ : state) {
        const VadStreamResult result =
            manager.processStreamingChunk(windows[index++ % windows.size()], stream, config, false, 1);
        events += result.event ? 1 : 0;
        stream = result.state;
        benchmark::DoNotOptimize(result.probability);
    }
    state.SetItemsProcessed(state.iterations());
    state.counters["windows/s"] =
        benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    state.counters["channel-hours/s"] = benchmark::Counter(
        static_cast<double>(state.iterations()) / windowsPerHour, benchmark::Counter::kIsRate);
    benchmark::DoNotOptimize(events);
}
BENCHMARK(BM_VadStreamingWindows);

void BM_VadBatchSegmentationOfAnHour(benchmark::State& state) {
    const VadManager manager(false, benchVadConfig());
    std::vector<VadResult> results;
    for (const float probability : hourOfProbabilities()) {
        results.push_back(VadResult{.probability = probability});
    }
    const auto total = static_cast<std::int64_t>(windowsPerHour * VadManager::chunkSize);
    const VadSegmentationConfig config = VadSegmentationConfig::defaultConfig();
    std::size_t segments = 0;
    for (auto _ : state) {
        const std::vector<VadSegment> found = manager.segmentSpeech(results, total, config);
        segments = found.size();
        benchmark::DoNotOptimize(found.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(windowsPerHour));
    state.counters["segments"] = static_cast<double>(segments);
}
BENCHMARK(BM_VadBatchSegmentationOfAnHour)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sonqua
