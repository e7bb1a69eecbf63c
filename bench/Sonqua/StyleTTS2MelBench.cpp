// The StyleTTS2 reference mel of a 10 s recording at 24 kHz (801 frames) through
// StyleTTS2MelExtractor.compute, beside MelFFTWReference (FFTW3 real-input plan and cblas_sgemv) set to
// the same FFT length, hop, window, filterbank and log floor on 801 frames of the same audio. The
// reference zero-pads where ours mirrors and keeps the log unnormalized, so the figures compare the
// work per frame. items_per_second is frames per second.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <numbers>
#include <vector>

#include "Sonqua/TTS/StyleTTS2/StyleTTS2MelExtractor.h"
#include "bench/Sonqua/MelFFTWReference.h"

namespace sonqua {
namespace {

constexpr std::size_t referenceSamples = 240000;

const std::vector<float>& reference() {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(referenceSamples);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.3f * static_cast<float>(std::sin(2 * std::numbers::pi * 220 * double(i) / 24000)) +
                         0.05f * static_cast<float>(std::sin(0.37 * double(i)));
        }
        return samples;
    }();
    return audio;
}

void BM_StyleTTS2MelCompute(benchmark::State& state) {
    const StyleTTS2MelExtractor extractor = StyleTTS2MelExtractor::standard();
    std::int64_t frames = 0;
    for (auto _ : state) {
        const StyleTTS2MelExtractor::Mel mel = extractor.compute(reference());
        frames = mel.frames;
        benchmark::DoNotOptimize(mel.mel.data());
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_StyleTTS2MelCompute)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_StyleTTS2MelFFTWReference(benchmark::State& state) {
    const StyleTTS2MelExtractor extractor = StyleTTS2MelExtractor::standard();
    // The 1200 window values; the reference places them in the middle of its frame itself.
    const std::vector<float> window(extractor.window().begin() + 424, extractor.window().begin() + 1624);
    const std::unique_ptr<MelFFTWReference, void (*)(MelFFTWReference*)> fftw(
        melFFTWReferenceCreate(2048, 300, 1200, 80, 0.0f, 1e-5f, window.data(),
                               extractor.melFilterbankFlat().data()),
        melFFTWReferenceDestroy);
    if (!fftw) {
        state.SkipWithError("FFTW cannot plan the length");
        return;
    }
    // Its frame count runs from the window, not the FFT length: 848 samples fewer give the same 801.
    const long length = static_cast<long>(referenceSamples) - (2048 - 1200);
    const long frames = melFFTWReferenceFrameCount(fftw.get(), length);
    for (auto _ : state) {
        float* output = melFFTWReferenceCompute(fftw.get(), reference().data(), length);
        benchmark::DoNotOptimize(output);
        std::free(output);
    }
    state.counters["frames"] = static_cast<double>(frames);
    state.SetItemsProcessed(state.iterations() * frames);
}
BENCHMARK(BM_StyleTTS2MelFFTWReference)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace sonqua
