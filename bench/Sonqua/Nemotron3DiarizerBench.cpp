// The Nemotron 3 diarizer over one hour of audio with a scripted model that costs next to nothing, so what
// is measured is the path around the model: one mel pass over the whole recording, chunk slicing, input
// filling, read-back and the speaker-cache update of 133 chunks. Beside it, as many 512-point real FFTs
// through KISS FFT alone as the mel pass computes: the floor under the mel pass. Run both in one process:
//   sonqua_bench --benchmark_filter='Nemotron3|KissFFT'
// seconds_per_hour is the wall time of one hour; peak_rss_MiB the process's peak resident size (the hour
// of samples alone is 220 MiB, its features 176 MiB).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <vector>

#include <kiss_fftr.h>

#include "Sonqua/Diarizer/Nemotron3/Nemotron3Diarizer.h"
#include "Sonqua/Shared/Runtime/SystemInfo.h"
#include "bench/Sonqua/OneHourAudio.h"
#include "tests/Support/ScriptedNemotron3Models.h"

namespace sonqua {
namespace {

void BM_Nemotron3ProcessCompleteOneHour(benchmark::State& state) {
    const auto& audio = bench::oneHourOfAudio();
    tamsel::testing::ScriptedNemotron3Models::Options options;
    options.recordsCalls = false;
    options.activity = {{0, 10, 1800}, {1, 1800, 3590}};
    const tamsel::testing::ScriptedNemotron3Models scripted(options);
    Nemotron3Diarizer diarizer(Nemotron3Config::offline(),
                               Nemotron3Models::load(Nemotron3Config::offline(), scripted.folder(),
                                                     platform::ComputeUnits::cpuOnly));
    double seconds = 0;
    std::int64_t frames = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        const auto result = diarizer.processComplete(audio);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        frames = result.frameCount;
        benchmark::DoNotOptimize(result.probabilities.data());
    }
    const auto& profile = diarizer.lastProfile();
    state.counters["seconds_per_hour"] = seconds / static_cast<double>(state.iterations());
    state.counters["mel_seconds"] = profile.melSeconds;
    state.counters["inference_seconds"] = profile.inferenceSeconds;
    state.counters["state_update_seconds"] = profile.stateUpdateSeconds;
    state.counters["chunks"] = static_cast<double>(profile.chunkCount);
    state.counters["frames"] = static_cast<double>(frames);
    state.counters["peak_rss_MiB"] = bench::mebibytesOf(SystemInfo::peakResidentMemoryBytes());
}
BENCHMARK(BM_Nemotron3ProcessCompleteOneHour)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

void BM_KissFFTReal512OneHourOfFrames(benchmark::State& state) {
    const auto& audio = bench::oneHourOfAudio();
    kiss_fftr_cfg setup = kiss_fftr_alloc(512, 0, nullptr, nullptr);
    std::vector<kiss_fft_cpx> spectrum(257);
    double seconds = 0;
    for (auto _ : state) {
        const auto started = std::chrono::steady_clock::now();
        for (std::size_t frame = 0; frame < bench::oneHourMelFrames; ++frame) {
            const std::size_t at = std::min(frame * 160, audio.size() - 512);
            kiss_fftr(setup, audio.data() + at, spectrum.data());
            benchmark::DoNotOptimize(spectrum.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    kiss_fftr_free(setup);
    state.counters["seconds_per_hour"] = seconds / static_cast<double>(state.iterations());
    state.counters["frames"] = static_cast<double>(bench::oneHourMelFrames);
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(bench::oneHourMelFrames));
}
BENCHMARK(BM_KissFFTReal512OneHourOfFrames)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace sonqua
