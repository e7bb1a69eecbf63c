// Peak resident memory of a process that loads the real recognizer (Parakeet TDT v3, int8) and recognizes
// espeak-ng speech, against the size of the graph files it loads: nothing recognized, a 5 s dictation,
// 60 s and three minutes (the long-audio path, window by window on the worker pool). Each case runs in a
// fresh process (PeakMemoryChild), read from the kernel's high-water mark.
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/RealAsr/PeakMemoryChild.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"

namespace tamsel::bench {
namespace {

namespace fs = std::filesystem;

constexpr double megabyte = 1024.0 * 1024.0;

// The case's samples as a file, made once; nothing for the load alone.
std::optional<fs::path> samplesFile(double seconds) {
    if (seconds == 0) {
        return std::nullopt;
    }
    const fs::path file =
        RealSpeech::scratch() / ("memory-" + std::to_string(static_cast<int>(seconds)) + ".f32");
    if (!fs::exists(file)) {
        const std::vector<float> samples = seconds < 15
                                               ? RealSpeech::utterance(RealSpeech::scratch())
                                               : RealSpeech::paragraphs(RealSpeech::scratch(), seconds);
        if (samples.empty()) {
            return std::nullopt;
        }
        RealSpeech::write(samples, file);
    }
    return file;
}

// The argument is the seconds of speech recognized; 5 stands for the dictation utterance.
void BM_RealRecognizerPeakMemory(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const auto seconds = static_cast<double>(state.range(0));
    const std::optional<fs::path> samples = samplesFile(seconds);
    if (seconds > 0 && !samples) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    const fs::path folder = *RealRecognizer::folder();
    std::optional<PeakMemoryChild::Peak> peak;
    for (auto _ : state) {
        std::string failure;
        // Two passes: what the first leaves behind must not grow in the second.
        peak = PeakMemoryChild::measure(folder, samples, 2, failure);
        if (!peak) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    const double modelBytes = static_cast<double>(RealRecognizer::modelBytes(folder));
    state.counters["peak_mb"] = static_cast<double>(peak->residentBytes) / megabyte;
    state.counters["after_mb"] = static_cast<double>(peak->residentAfterBytes) / megabyte;
    state.counters["model_files_mb"] = modelBytes / megabyte;
    state.counters["peak_over_model_files"] = static_cast<double>(peak->residentBytes) / modelBytes;
}
BENCHMARK(BM_RealRecognizerPeakMemory)
    ->ArgName("speech_seconds")
    ->Arg(0)
    ->Arg(5)
    ->Arg(60)
    ->Arg(180)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
} // namespace tamsel::bench
