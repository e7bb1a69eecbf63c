// Recognition of 1.5, 5, 20, 31, 35, 45 and 60 s of espeak-ng speech by our recognizer
// (AsrTranscription::transcribe on the real Parakeet TDT v3 int8 graphs, the app's four windows at once for
// long audio) beside onnx-asr recognizing with the same graphs, both on 1 or 4 threads per graph, alternating
// in one run: each iteration runs both, the first of them in turn. The goal is `ratio` (our median over the
// peer's) at most 1.1; the ONNX back end's copy counter says what it converted in each of our recognitions,
// and `ours_rest_cpu_ms` what our process spent in the second after its last one.
#include <algorithm>
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/ML/Onnx/OnnxCopyCounts.h"
#include "Sonqua/ASR/Decoding/TdtDecoderState.h"
#include "Sonqua/ASR/Transcription/AsrTranscription.h"
#include "bench/RealAsr/BenchFigures.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Support/OnnxAsrPeer.h"
#include "tests/Support/WordErrorRate.h"

namespace tamsel::bench {
namespace {

using Seconds = std::chrono::duration<double>;

const std::vector<float>& speechOf(int tenths) {
    static std::map<int, std::vector<float>> made;
    auto found = made.find(tenths);
    if (found == made.end()) {
        found = made.emplace(tenths, RealSpeech::speech(RealSpeech::scratch(), tenths / 10.0)).first;
    }
    return found->second;
}

void BM_RecognitionBesideOnnxAsr(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const int tenths = static_cast<int>(state.range(0));
    const int threads = static_cast<int>(state.range(1));
    const std::vector<float>& samples = speechOf(tenths);
    if (samples.empty()) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    testing::OnnxAsrPeer peer(RealRecognizer::peerFolder(*RealRecognizer::folder(), RealSpeech::scratch()),
                              threads, RealSpeech::scratch());
    if (peer.unavailable()) {
        state.SkipWithError(peer.unavailable()->c_str());
        return;
    }
    const auto manager = RealRecognizer::load(
        *RealRecognizer::folder(), sonqua::ASRConfig::defaultConfig().parallelChunkConcurrency, threads);
    const auto ours = [&] {
        sonqua::TdtDecoderState decoderState = sonqua::TdtDecoderState::make(2);
        const auto start = std::chrono::steady_clock::now();
        const double cpuStart = processCpuSeconds();
        std::string text = sonqua::AsrTranscription::transcribe(*manager, samples, decoderState).text;
        return std::tuple(Seconds(std::chrono::steady_clock::now() - start).count(),
                          processCpuSeconds() - cpuStart, std::move(text));
    };
    // Both pay for their runtimes' first allocations before the timing starts.
    ours();
    peer.recognize(samples);

    const platform::onnx::CopyCounts copiesBefore = platform::onnx::copyCounts();
    std::vector<double> ourSeconds;
    std::vector<double> ourCpuSeconds;
    std::vector<double> peerSeconds;
    std::string ourText;
    std::string peerText;
    for (auto _ : state) {
        // Ours first in even iterations, the peer first in odd ones.
        const bool oursFirst = ourSeconds.size() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                auto [seconds, cpu, text] = ours();
                ourSeconds.push_back(seconds);
                ourCpuSeconds.push_back(cpu);
                ourText = std::move(text);
            } else {
                const std::optional<testing::OnnxAsrPeer::Run> run = peer.recognize(samples);
                if (!run) {
                    state.SkipWithError("onnx-asr stopped");
                    return;
                }
                peerSeconds.push_back(run->seconds);
                peerText = run->text;
            }
        }
    }
    const platform::onnx::CopyCounts copiesAfter = platform::onnx::copyCounts();
    // What our process spends in the second after its last recognition: the runtime's threads spin only
    // while a run lasts, so a recognizer at rest should take next to nothing.
    const double restStart = processCpuSeconds();
    std::this_thread::sleep_for(std::chrono::seconds(1));
    state.counters["ours_rest_cpu_ms"] = (processCpuSeconds() - restStart) * 1000;
    const auto perRecognition = [&](std::uint64_t after, std::uint64_t before) {
        return static_cast<double>(after - before) / static_cast<double>(ourSeconds.size());
    };
    // Inputs the back end converted in each of our recognitions: strides that do not fit (none should) and
    // casts to the graphs' integer types.
    state.counters["layout_copies"] = perRecognition(copiesAfter.layout, copiesBefore.layout);
    state.counters["cast_copies"] = perRecognition(copiesAfter.cast, copiesBefore.cast);
    state.counters["ours_ms"] = median(ourSeconds) * 1000;
    state.counters["ours_cpu_ms"] = median(ourCpuSeconds) * 1000;
    state.counters["onnx_asr_ms"] = median(peerSeconds) * 1000;
    state.counters["ratio"] = median(ourSeconds) / median(peerSeconds);
    // The two decode the same graphs: the word error of our text against the peer's.
    state.counters["wer_against_peer"] =
        testing::wordErrorRate(testing::scoredWords(peerText), testing::scoredWords(ourText));
}
// Arguments: tenths of a second of speech, threads per graph.
BENCHMARK(BM_RecognitionBesideOnnxAsr)
    ->ArgNames({"tenths", "threads"})
    ->ArgsProduct({{15, 50, 200, 310, 350, 450, 600}, {1, 4}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
} // namespace tamsel::bench
