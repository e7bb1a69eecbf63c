// Greedy TDT decoding of one 15 s window (188 encoder frames) over zero-cost scripted models:
// what the decoder itself costs per encoder frame, model calls included but models doing
// next to nothing.
#include <benchmark/benchmark.h>

#include <vector>

#include "Sonqua/ASR/AsrManager.h"
#include "Sonqua/Shared/ML/ModelExtensions.h"
#include "tests/Support/ScriptedTdtAsrModels.h"
#include "tests/Support/ScriptedTdtModels.h"
#include "tests/Support/ScriptedTdtSignal.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedTdtModels;
using tamsel::testing::ScriptedTdtSignal;

constexpr std::size_t windowSamples = 240000;
constexpr std::int64_t windowFrames = 188;

// Speech at about four pieces a second: a token on every fourth frame, some lasting two.
ScriptedTdtSignal speech(std::size_t samples) {
    ScriptedTdtSignal signal(samples);
    const auto frames = static_cast<std::int64_t>(samples / ScriptedTdtSignal::samplesPerFrame);
    for (std::int64_t frame = 1; frame < frames; frame += 4)
        signal.token(frame, 1 + static_cast<int>(frame % 5), frame % 8 == 1 ? 2 : 1, 0.9f);
    return signal;
}

void BM_TdtDecodeWindow(benchmark::State& state) {
    ScriptedTdtModels::Options options = tamsel::testing::scriptedTdtOptions(AsrModelVersion::ultra);
    options.recordsCalls = false;
    ScriptedTdtModels models(options);
    const Vocabulary vocabulary{{1, "\u2581a"}, {2, "b"}, {3, "\u2581c"}, {4, "d"}, {5, "."}};
    AsrManager manager(ASRConfig(), tamsel::testing::asrModels(models, AsrModelVersion::ultra, vocabulary));

    // The encoder frames of one window, made once.
    const auto input = manager.preparePreprocessorInput(speech(windowSamples).samples(), std::nullopt);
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
