// The Cohere recognizer's hot paths. BM_CohereMelCompute is the front end over one 35 s window (560 000
// samples, 3501 frames of 512 points), beside BM_CohereMelFFTWReference: the same frames through one
// real-input FFTW plan and CBLAS with the same window and filter bank (its padding and floored
// logarithm are the speech front end's, and it has no band normalisation, which is one pass over the
// output). BM_CohereDecoderLoopStep is the decoder loop around a zero-cost decoder that hands back the
// caches it was given: masks, inputs, the runtime's checks, the logits copy and the argmax, per step.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Cohere/CohereDecoderLoop.h"
#include "Sonqua/ASR/Cohere/CohereMelSpectrogram.h"
#include "bench/Sonqua/MelFFTWReference.h"
#include "tests/Support/ScriptedCohereModels.h"

namespace sonqua {
namespace {

constexpr std::size_t cohereWindowSamples = 560000;

const std::vector<float>& cohereBenchAudio() {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(cohereWindowSamples);
        std::mt19937 random(5);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * double(i) / 16000)) +
                         noise(random);
        }
        return samples;
    }();
    return audio;
}

CohereMelSpectrogram cohereBenchMel() {
    return CohereMelSpectrogram({16000, 400, 160, 128, 0.0f, 8000.0f, 0.97f, 2.0f, 0x1p-24f, 1e-5f});
}

void BM_CohereMelCompute(benchmark::State& state) {
    const CohereMelSpectrogram mel = cohereBenchMel();
    std::size_t frames = 0;
    for (auto _ : state) {
        const auto output = mel.compute(cohereBenchAudio());
        frames = output.mel[0].size();
        benchmark::DoNotOptimize(output.mel.data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(frames));
}
BENCHMARK(BM_CohereMelCompute)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

void BM_CohereMelFFTWReference(benchmark::State& state) {
    const CohereMelSpectrogram mel = cohereBenchMel();
    std::vector<float> filterbank;
    for (const auto& row : mel.melFilter()) {
        filterbank.insert(filterbank.end(), row.begin(), row.end());
    }
    // The reference takes the window itself, without the zeros around it.
    const std::vector<float> window(mel.paddedWindow().begin() + 56, mel.paddedWindow().begin() + 456);
    const std::unique_ptr<MelFFTWReference, void (*)(MelFFTWReference*)> reference(
        melFFTWReferenceCreate(512, 160, 400, 128, 0.97f, 0x1p-24f, window.data(), filterbank.data()),
        melFFTWReferenceDestroy);
    if (!reference) {
        state.SkipWithError("FFTW cannot plan the length");
        return;
    }
    const std::vector<float>& audio = cohereBenchAudio();
    const long frames = melFFTWReferenceFrameCount(reference.get(), static_cast<long>(audio.size()));
    for (auto _ : state) {
        float* output =
            melFFTWReferenceCompute(reference.get(), audio.data(), static_cast<long>(audio.size()));
        benchmark::DoNotOptimize(output);
        std::free(output);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_CohereMelFFTWReference)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

void BM_CohereDecoderLoopStep(benchmark::State& state) {
    tamsel::testing::ScriptedCohereModels::Options options;
    options.zeroCost = true;
    options.fillToken = 7;
    const tamsel::testing::ScriptedCohereModels scripted(options);
    const auto decoder =
        platform::Model::load(scripted.folder() / "cohere_decoder_cache_external_v2.mlmodelc");
    const auto hidden = platform::MultiArray::make({1, 438, 4}, platform::MultiArrayDataType::float32);
    const CohereDecoderLoop::Settings settings{.maxNewTokens = 200};
    std::size_t generated = 0;
    for (auto _ : state) {
        generated = CohereDecoderLoop::decode(*decoder, hidden, 438, settings).size();
    }
    // 108 steps per call: the ten prompt steps and 98 more after the first generated token.
    state.counters["tokens"] = static_cast<double>(generated);
    state.SetItemsProcessed(state.iterations() * 108);
}
BENCHMARK(BM_CohereDecoderLoopStep)->Unit(benchmark::kMillisecond)->Repetitions(3)->UseRealTime();

} // namespace
} // namespace sonqua
