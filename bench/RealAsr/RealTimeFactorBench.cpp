// The recognizer's real-time factor on 60 s of espeak-ng speech: AsrTranscription::transcribe on an
// AsrManager over the real Parakeet TDT v3 int8 graphs (the long-audio path: windows of 15 s on the
// worker pool, merged), beside onnxruntime-node running the same three graphs over the same samples with
// a plain greedy TDT loop in one pass (parakeet-node-peer.js), in the same run.
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Transcription/AsrTranscription.h"
#include "bench/RealAsr/BenchFigures.h"
#include "bench/RealAsr/NodePeer.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Support/WordErrorRate.h"

namespace tamsel::bench {
namespace {

namespace fs = std::filesystem;
using Seconds = std::chrono::duration<double>;

constexpr double recordingSeconds = 60;

struct Recording {
    std::vector<float> samples;
    fs::path file;
};

const Recording& sixtySeconds() {
    static const Recording recording = [] {
        Recording made{RealSpeech::paragraphs(RealSpeech::scratch(), recordingSeconds),
                       RealSpeech::scratch() / "sixty-seconds.f32"};
        RealSpeech::write(made.samples, made.file);
        return made;
    }();
    return recording;
}

// What each side recognized, so that the two are shown to do the same work.
std::string& ourText() {
    static std::string text;
    return text;
}

void BM_RealRecognizerSixtySeconds(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const Recording& recording = sixtySeconds();
    if (recording.samples.empty()) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    const auto manager = RealRecognizer::load(*RealRecognizer::folder(), state.range(0));
    {
        // The first pass pays for the runtime's first allocations, as the app's warm-up does.
        sonqua::TdtDecoderState warm = sonqua::TdtDecoderState::make(2);
        sonqua::AsrTranscription::transcribe(*manager, std::vector<float>(16000, 0.0f), warm);
    }
    double seconds = 0;
    double cpuSeconds = 0;
    for (auto _ : state) {
        sonqua::TdtDecoderState decoderState = sonqua::TdtDecoderState::make(2);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        const sonqua::ASRResult result =
            sonqua::AsrTranscription::transcribe(*manager, recording.samples, decoderState);
        cpuSeconds += processCpuSeconds() - cpuStart;
        seconds += Seconds(std::chrono::steady_clock::now() - start).count();
        ourText() = result.text;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["real_time_factor"] = seconds / iterations / recordingSeconds;
    state.counters["cpu_seconds"] = cpuSeconds / iterations;
    state.counters["words"] = static_cast<double>(testing::scoredWords(ourText()).size());
}
// The argument is the windows decoded at once: 1 runs on the peer's threads, 4 is the app's default.
BENCHMARK(BM_RealRecognizerSixtySeconds)
    ->ArgName("windows_at_once")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(3);

void BM_OnnxRuntimeNodeSixtySeconds(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const Recording& recording = sixtySeconds();
    NodePeer peer(*RealRecognizer::folder(), recording.file, static_cast<int>(state.max_iterations) + 1);
    if (!peer.started()) {
        state.SkipWithError("onnxruntime-node did not run: run scripts/install-deps");
        return;
    }
    // Its first run pays for the runtime's first allocations.
    peer.next();
    double seconds = 0;
    double encoderSeconds = 0;
    double cpuSeconds = 0;
    std::string text;
    for (auto _ : state) {
        const std::optional<NodePeer::Run> run = peer.next();
        if (!run) {
            state.SkipWithError("onnxruntime-node stopped");
            return;
        }
        state.SetIterationTime(run->seconds);
        seconds += run->seconds;
        encoderSeconds += run->encoderSeconds;
        cpuSeconds += run->cpuSeconds;
        text = run->text;
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.counters["real_time_factor"] = seconds / iterations / recordingSeconds;
    state.counters["encoder_seconds"] = encoderSeconds / iterations;
    state.counters["cpu_seconds"] = cpuSeconds / iterations;
    state.counters["words"] = static_cast<double>(testing::scoredWords(text).size());
    if (!ourText().empty()) {
        // Word error rate of our text against the peer's: the two decode the same graphs.
        state.counters["wer_against_ours"] =
            testing::wordErrorRate(testing::scoredWords(text), testing::scoredWords(ourText()));
    }
}
BENCHMARK(BM_OnnxRuntimeNodeSixtySeconds)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

} // namespace
} // namespace tamsel::bench
