// Peak resident memory of a process that loads the real recognizer (Parakeet TDT v3, int8) and recognizes
// espeak-ng speech, against the size of the graph files it loads: nothing recognized, a 5 s dictation,
// dictations of 20 to 60 s (one pass up to the one-pass limit, 15 s windows beyond it) and three minutes (the
// long-audio path, window by window on the worker pool). Each case runs in a fresh process
// (PeakMemoryChild), read from the kernel's high-water mark, beside onnx-asr recognizing the same samples in
// one pass in a fresh process of its own: its peak, and the word error of our text against its text, so
// that the limit is chosen by memory and by words from one run. A long-lived process's peak after a 29 s pass
// is measured beside them.
#include <optional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/RealAsr/PeakMemoryChild.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Support/OnnxAsrPeer.h"
#include "tests/Support/WordErrorRate.h"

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

// The argument is the seconds of speech recognized; 5 stands for the dictation utterance, 25 is the longest
// dictation recognized in one pass and 26 the shortest in windows.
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
    if (!samples) {
        return;
    }
    testing::OnnxAsrPeer peer(RealRecognizer::peerFolder(folder, RealSpeech::scratch()), 4,
                              RealSpeech::scratch());
    std::optional<testing::OnnxAsrPeer::Run> run;
    const std::vector<float> speech = RealSpeech::read(*samples);
    for (int pass = 0; pass < 2 && !peer.unavailable(); ++pass) {
        run = peer.recognize(speech);
    }
    const std::optional<std::uint64_t> peerPeak = peer.peakResidentBytes();
    if (!run || !peerPeak) {
        state.SetLabel(peer.unavailable().value_or("onnx-asr stopped"));
        return;
    }
    state.counters["onnx_asr_peak_mb"] = static_cast<double>(*peerPeak) / megabyte;
    state.counters["onnx_asr_peak_over_model_files"] = static_cast<double>(*peerPeak) / modelBytes;
    state.counters["wer_against_onnx_asr"] =
        testing::wordErrorRate(testing::scoredWords(run->text), testing::scoredWords(peak->text));
}
BENCHMARK(BM_RealRecognizerPeakMemory)
    ->ArgName("speech_seconds")
    ->Arg(0)
    ->Arg(5)
    ->Arg(20)
    ->Arg(25)
    ->Arg(26)
    ->Arg(30)
    ->Arg(31)
    ->Arg(40)
    ->Arg(60)
    ->Arg(180)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

// A long-lived process, as the app is: it recognized 29 s (the longest one pass, whose activations are the
// largest any pass needs) before the measured passes, and the peak is the one of those passes alone, beside
// the fresh process's of BM_RealRecognizerPeakMemory at the same length. What the first pass leaves held
// (the runtime's arenas) must not raise the later passes' peak.
void BM_RealRecognizerPeakMemoryAfterA29SecondPass(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const std::optional<fs::path> earlier = samplesFile(29);
    const std::optional<fs::path> samples = samplesFile(static_cast<double>(state.range(0)));
    if (!earlier || !samples) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    const fs::path folder = *RealRecognizer::folder();
    std::optional<PeakMemoryChild::Peak> peak;
    for (auto _ : state) {
        std::string failure;
        peak = PeakMemoryChild::measure(folder, samples, 2, failure, earlier);
        if (!peak) {
            state.SkipWithError(failure.c_str());
            return;
        }
    }
    const double modelBytes = static_cast<double>(RealRecognizer::modelBytes(folder));
    state.counters["after_29s_pass_mb"] = static_cast<double>(peak->residentAfterEarlierBytes) / megabyte;
    state.counters["peak_mb"] = static_cast<double>(peak->residentBytes) / megabyte;
    state.counters["model_files_mb"] = modelBytes / megabyte;
    state.counters["peak_over_model_files"] = static_cast<double>(peak->residentBytes) / modelBytes;
}
BENCHMARK(BM_RealRecognizerPeakMemoryAfterA29SecondPass)
    ->ArgName("speech_seconds")
    ->Arg(31)
    ->Arg(60)
    ->Arg(180)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
} // namespace tamsel::bench
