// 10, 40 and 160 minutes of 16 kHz audio (1×, 4× and 16×; 60 000 frames of the standard
// configuration per 10 minutes) through AudioMelSpectrogram.computeFlat, beside the same frames
// computed with FFTW3 (single precision, a real-input plan made once) and cblas_sgemv.
// items_per_second is frames per second; the ratio of the two figures is how our front end compares
// with the hand-written FFTW one. held_MiB is the heap the call leaves allocated (its output), the
// peak of both.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <malloc.h>
#include <memory>
#include <numbers>
#include <random>
#include <span>
#include <vector>

#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "bench/Sonqua/MelFFTWReference.h"

namespace sonqua {
namespace {

constexpr std::size_t tenMinuteSamples = std::size_t{600} * 16000;
constexpr int largestScale = 16;

// The longest input, made once; a shorter one is its start.
std::span<const float> audioOf(std::int64_t scale) {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(tenMinuteSamples * largestScale);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> noise(-0.05f, 0.05f);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 440 * double(i) / 16000)) +
                         noise(random);
        }
        return samples;
    }();
    return std::span(audio).first(tenMinuteSamples * static_cast<std::size_t>(scale));
}

// Heap bytes in use, ordinary and mapped blocks alike.
double heapBytes() {
    const struct mallinfo2 info = ::mallinfo2();
    return static_cast<double>(info.uordblks + info.hblkhd);
}

AudioMelSpectrogram standardMel() {
    return {16000, 128,      512,
            160,   400,      AudioMelSpectrogram::defaultPreemph,
            1,     0x1p-24f, AudioMelSpectrogram::LogFloorMode::additive,
            false};
}

void BM_MelComputeFlat(benchmark::State& state) {
    const auto audio = audioOf(state.range(0));
    auto mel = standardMel();
    std::int64_t frames = 0;
    double held = 0;
    for (auto _ : state) {
        const double before = heapBytes();
        const auto result = mel.computeFlat(audio, 0);
        held = heapBytes() - before;
        frames = result.melLength;
        benchmark::DoNotOptimize(result.mel.data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["held_MiB"] = held / (1 << 20);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MelComputeFlat)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

void BM_MelFFTWAndSgemv(benchmark::State& state) {
    const auto audio = audioOf(state.range(0));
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

    double held = 0;
    for (auto _ : state) {
        const double before = heapBytes();
        float* output =
            melFFTWReferenceCompute(reference.get(), audio.data(), static_cast<long>(audio.size()));
        held = heapBytes() - before;
        benchmark::DoNotOptimize(output);
        std::free(output);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["held_MiB"] = held / (1 << 20);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_MelFFTWAndSgemv)
    ->Arg(1)
    ->Arg(4)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseRealTime();

} // namespace
} // namespace sonqua
