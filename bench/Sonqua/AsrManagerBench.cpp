// The recognizer facade on 60 s of synthetic speech: four 15 s windows, each one encoder pass
// (preprocessor, encoder, greedy decoding) with its result values (text, confidence, token
// timings), over zero-cost scripted models.
#include <benchmark/benchmark.h>

#include <vector>

#include "Sonqua/ASR/AsrManager.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/ScriptedTdtSignal.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedTdtModels;
using tamsel::testing::ScriptedTdtSignal;

constexpr std::size_t windowSamples = 240000;
constexpr std::size_t windows = 4;

void BM_AsrManagerSixtySeconds(benchmark::State& state) {
    ScriptedTdtModels::Options options = tamsel::testing::scriptedTdtOptions(AsrModelVersion::ultra);
    options.recordsCalls = false;
    ScriptedTdtModels models(options);
    const Vocabulary vocabulary{{1, "\u2581a"}, {2, "b"}, {3, "\u2581c"}, {4, "d"}, {5, "."}};
    AsrManager manager(ASRConfig(), tamsel::testing::asrModels(models, AsrModelVersion::ultra, vocabulary));

    // Speech at about four pieces a second, cut into its four windows.
    ScriptedTdtSignal signal(windowSamples);
    for (std::int64_t frame = 1; frame < 188; frame += 4)
        signal.token(frame, 1 + static_cast<int>(frame % 5), frame % 8 == 1 ? 2 : 1, 0.9f);
    const std::vector<std::vector<float>> recording(windows, signal.samples());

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
