// Greedy TDT decoding of one 15 s window (188 encoder frames) over zero-cost scripted models:
// what the decoder itself costs per encoder frame, model calls included but models doing
// next to nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "bench/Sonqua/ScriptedBenchRecognizer.h"

namespace sonqua {
namespace {

constexpr std::int64_t windowFrames = 188;

void BM_TdtDecodeWindow(benchmark::State& state) {
    ScriptedBenchRecognizer recognizer;
    auto& models = recognizer.models;
    auto& manager = recognizer.manager;

    // The encoder frames of one window, made once.
    const auto input =
        manager.preparePreprocessorInput(scriptedSpeech(windowSamples).samples(), std::nullopt);
    const auto encoderOutput =
        compatPrediction(*models.encoder(), compatPrediction(*models.preprocessor(), input));
    const auto frames = encoderOutput.multiArray("encoder");

    std::size_t tokens = 0;
    models.clearRecords();
    for (auto _ : state) {
        TdtDecoderState decoderState = TdtDecoderState::make(2);
        const auto hypothesis = manager.tdtDecodeWithTimings(frames, windowFrames, windowFrames, decoderState,
                                                             {.isLastChunk = true});
        tokens += hypothesis.ySequence.size();
    }
    const auto windows = static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * windowFrames);
    state.counters["tokens_per_window"] = static_cast<double>(tokens) / windows;
    state.counters["joint_calls_per_window"] = static_cast<double>(models.jointCalls()) / windows;
    state.counters["decoder_calls_per_window"] = static_cast<double>(models.decoderCalls()) / windows;
}
BENCHMARK(BM_TdtDecodeWindow)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sonqua
