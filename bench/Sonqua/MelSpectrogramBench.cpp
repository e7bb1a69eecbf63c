// One hour of 16 kHz audio (360 000 frames of the standard configuration) through
// AudioMelSpectrogram.computeFlat, beside the same frames computed with FFTW3 (single precision, a
// real-input plan made once) and cblas_sgemv. items_per_second is frames per second; the ratio of
// the two figures is how our front end compares with the hand-written FFTW one.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <random>
#include <vector>

#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "bench/Sonqua/MelFFTWReference.h"

namespace sonqua {
namespace {

constexpr std::size_t hourSamples = std::size_t{3600} * 16000;

const std::vector<float>& hourOfAudio() {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(hourSamples);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * double(i) / 16000)) +
                         noise(random);
        }
        return samples;
    }();
    return audio;
}

AudioMelSpectrogram standardMel() {
    return {16000, 128,      512,
            160,   400,      AudioMelSpectrogram::defaultPreemph,
            1,     0x1p-24f, AudioMelSpectrogram::LogFloorMode::additive,
            false};
}

void BM_MelComputeFlatOneHour(benchmark::State& state) {
    const auto& audio = hourOfAudio();
    auto mel = standardMel();
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto result = mel.computeFlat(audio, 0);
        frames = result.melLength;
        benchmark::DoNotOptimize(result.mel.data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MelComputeFlatOneHour)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

void BM_MelFFTWAndSgemvOneHour(benchmark::State& state) {
    const auto& audio = hourOfAudio();
    auto mel = standardMel();
    std::vector<float> filterbank;
    for (const auto& row : mel.getFilterbank()) {
        filterbank.insert(filterbank.end(), row.begin(), row.end());
    }
    const auto window = mel.getHannWindow();
    const std::unique_ptr<MelFFTWReference, void (*)(MelFFTWReference*)> reference(
        melFFTWReferenceCreate(512, 160, 400, 128, AudioMelSpectrogram::defaultPreemph, 0x1p-24f,
                               window.data(), filterbank.data()),
        melFFTWReferenceDestroy);
    if (!reference) {
        state.SkipWithError("FFTW cannot plan the length");
        return;
    }
    const auto frames = melFFTWReferenceFrameCount(reference.get(), static_cast<long>(audio.size()));

    // Both compute the same features: check a stretch before timing.
    const std::vector<float> sample(audio.begin(), audio.begin() + 16000);
    const auto ours = mel.computeFlat(sample, 0);
    float* theirs = melFFTWReferenceCompute(reference.get(), sample.data(), static_cast<long>(sample.size()));
    bool same = true;
    for (std::size_t i = 0; i < ours.mel.size(); ++i) {
        same = same && std::abs(theirs[i] - ours.mel[i]) <= 1e-3f;
    }
    std::free(theirs);
    if (!same) {
        state.SkipWithError("the FFTW front end computes other features");
        return;
    }

    for (auto _ : state) {
        float* output =
            melFFTWReferenceCompute(reference.get(), audio.data(), static_cast<long>(audio.size()));
        benchmark::DoNotOptimize(output);
        std::free(output);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MelFFTWAndSgemvOneHour)->Unit(benchmark::kSecond)->Iterations(3)->UseRealTime();

} // namespace
} // namespace sonqua
