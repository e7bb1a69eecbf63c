// The recognizer facade on 60 s of synthetic speech: four 15 s recordingWindows, each one encoder pass
// (preprocessor, encoder, greedy decoding) with its result values (text, confidence, token
// timings), over zero-cost scripted models.
#include <benchmark/benchmark.h>

#include <vector>

#include "bench/Sonqua/ScriptedBenchRecognizer.h"

namespace sonqua {
namespace {

constexpr std::size_t recordingWindows = 4;

void BM_AsrManagerSixtySeconds(benchmark::State& state) {
    ScriptedBenchRecognizer recognizer;
    auto& manager = recognizer.manager;

    // Speech cut into its four recordingWindows.
    const std::vector<std::vector<float>> recording(recordingWindows,
                                                    scriptedSpeech(windowSamples).samples());

    std::size_t characters = 0;
    for (auto _ : state) {
        for (const auto& window : recording) {
            TdtDecoderState decoderState = TdtDecoderState::make(2);
            const auto pass = manager.executeMLInferenceWithTimings(window, std::nullopt, std::nullopt,
                                                                    decoderState, {.isLastChunk = true});
            const auto& hypothesis = pass.hypothesis;
            const std::string text = manager.convertTokensToText(hypothesis.ySequence);
            const auto timings =
                manager.createTokenTimings(hypothesis.ySequence, hypothesis.timestamps,
                                           hypothesis.tokenConfidences, hypothesis.tokenDurations);
            const float confidence = manager.calculateConfidence(hypothesis.ySequence.size(), text.empty(),
                                                                 hypothesis.tokenConfidences);
            benchmark::DoNotOptimize(confidence);
            benchmark::DoNotOptimize(timings.data());
            characters += text.size();
        }
    }
    benchmark::DoNotOptimize(characters);
    state.counters["audio_seconds_per_second"] =
        benchmark::Counter(static_cast<double>(state.iterations()) * 60.0, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_AsrManagerSixtySeconds)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
