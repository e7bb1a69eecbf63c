// The multilingual Chatterbox engine's two per-call random workloads. The vocoder noise of one call
// (8 phases and 9 × 480000 Gaussians from SplitMix64, 8640008 draws) beside the standard library's
// std::normal_distribution<float> over std::mt19937_64 filling the same 4320000 values; and one token
// drawn from 8194 logits with the engine's default sampling values (penalty 2 over 60 generated tokens,
// temperature 0.8, min-p 0.05, top-p off). The Nano engine's draw from 6563 logits with its recommended
// values (temperature 0.8, top-k 1000 and top-p 0.95, each a sort, penalty 1.2), beside std::nth_element
// choosing the top 1000 of the same logits. items_per_second is Gaussians, or draws, per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/Numerics/SplitMix64.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxConstants.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoConstants.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxNanoSynthesizer.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxSpeechStages.h"
#include "Sonqua/TTS/Chatterbox/ChatterboxSynthesizer.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr std::size_t noiseCount = 9 * 480000;

void BM_ChatterboxVocoderNoise(benchmark::State& state) {
    auto phase = MultiArray::make({1, 9, 1}, MultiArrayDataType::float32);
    auto noise = MultiArray::make({1, 9, 480000}, MultiArrayDataType::float32);
    SplitMix64 rng(42);
    for (auto _ : state) {
        ChatterboxSpeechStages::fillVocoderNoise(*phase, *noise, rng);
        benchmark::DoNotOptimize(noise->dataPointer());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(noiseCount));
}
BENCHMARK(BM_ChatterboxVocoderNoise)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StdNormalDistributionNoise(benchmark::State& state) {
    std::vector<float> noise(noiseCount);
    std::mt19937_64 engine(42);
    std::normal_distribution<float> normal;
    for (auto _ : state) {
        for (float& value : noise) {
            value = normal(engine);
        }
        benchmark::DoNotOptimize(noise.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(noiseCount));
}
BENCHMARK(BM_StdNormalDistributionNoise)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ChatterboxSample(benchmark::State& state) {
    std::vector<float> logits(ChatterboxConstants::outputVocabSize);
    SplitMix64 fill(7);
    for (float& logit : logits) {
        logit = static_cast<float>(fill.nextGaussian() * 3.0);
    }
    std::vector<int> generated;
    for (int token = 0; token < 60; ++token) {
        generated.push_back(6561 - token * 97);
    }
    std::vector<float> row(logits.size());
    SplitMix64 rng(42);
    for (auto _ : state) {
        row = logits;
        benchmark::DoNotOptimize(ChatterboxSynthesizer::sample(
            row, generated, ChatterboxConstants::temperature, ChatterboxConstants::repetitionPenalty,
            ChatterboxConstants::minP, ChatterboxConstants::topP, rng));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChatterboxSample)->Unit(benchmark::kMicrosecond)->UseRealTime();

std::vector<float> nanoLogits() {
    std::vector<float> logits(ChatterboxNanoConstants::outputVocabSize);
    SplitMix64 fill(9);
    for (float& logit : logits) {
        logit = static_cast<float>(fill.nextGaussian() * 3.0);
    }
    return logits;
}

void BM_ChatterboxNanoSample(benchmark::State& state) {
    const std::vector<float> logits = nanoLogits();
    std::vector<int> generated;
    for (int token = 0; token < 60; ++token) {
        generated.push_back(6000 - token * 97);
    }
    std::vector<float> row(logits.size());
    SplitMix64 rng(42);
    for (auto _ : state) {
        row = logits;
        benchmark::DoNotOptimize(ChatterboxNanoSynthesizer::sample(
            row, generated, ChatterboxNanoConstants::temperature, ChatterboxNanoConstants::topK,
            ChatterboxNanoConstants::topP, ChatterboxNanoConstants::repetitionPenalty, rng));
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChatterboxNanoSample)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_NthElementTop1000(benchmark::State& state) {
    const std::vector<float> logits = nanoLogits();
    std::vector<float> copy(logits.size());
    for (auto _ : state) {
        copy = logits;
        std::nth_element(copy.begin(), copy.begin() + 999, copy.end(), std::greater<float>());
        benchmark::DoNotOptimize(copy[999]);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NthElementTop1000)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace sonqua
