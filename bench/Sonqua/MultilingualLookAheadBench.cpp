// The multilingual streaming recognizer's look-ahead, beside the same stream without it, in one run:
//   sonqua_bench --benchmark_filter='MultilingualLookAhead'
// Both feed 60 s of faint noise (below blank rescue's threshold, so no second pass runs) to a fresh
// recognizer in one process(samples:) call, in chunks of 1.12 s (14 encoder frames), through scripted
// stages that sleep fixed times: the encoder 8 ms a call, the fused decoder step 0.5 ms a frame (7 ms a
// chunk). With the look-ahead the next chunk's encoder runs beside the current chunk's decoding; with
// SONQUA_DISABLE_TRIPLE_STAGE set every chunk encodes and then decodes. "ms_per_chunk" is the wall time
// per decoded chunk.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Sonqua/ASR/Streaming/Multilingual/ScriptedMultilingualSet.h"
#include "tests/Support/ScopedEnvironment.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedNemotronMultilingualModels;
using Stage = ScriptedNemotronMultilingualModels::Stage;

ScriptedNemotronMultilingualModels& lookAheadModels() {
    static auto* models = [] {
        ScriptedNemotronMultilingualModels::Options options;
        options.stages = {Stage::encoder, Stage::decoderJoint};
        options.chunkMelFrames = 112;
        options.encoderFrames = 14;
        options.delays = {{Stage::encoder, std::chrono::microseconds(8000)},
                          {Stage::decoderJoint, std::chrono::microseconds(500)}};
        return new ScriptedNemotronMultilingualModels(options);
    }();
    return *models;
}

void runLookAheadStream(benchmark::State& state, bool lookAhead) {
    tamsel::testing::ScopedEnvironment environment;
    if (lookAhead) {
        environment.unset("SONQUA_DISABLE_TRIPLE_STAGE");
    } else {
        environment.set("SONQUA_DISABLE_TRIPLE_STAGE", "1");
    }
    auto& models = lookAheadModels();
    const auto shared = tamsel::testing::sharedModels(models);
    const std::vector<float> audio(60 * 16000, 0.001f);
    std::int64_t chunks = 0;
    std::chrono::steady_clock::duration spent{};
    for (auto _ : state) {
        state.PauseTiming();
        StreamingNemotronMultilingualAsrManager manager;
        manager.loadFromShared(shared);
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        manager.process(audio);
        spent += std::chrono::steady_clock::now() - start;
        chunks += manager.snapshot().processedChunks;
    }
    const double milliseconds = std::chrono::duration<double, std::milli>(spent).count();
    state.counters["ms_per_chunk"] = chunks > 0 ? milliseconds / static_cast<double>(chunks) : 0.0;
    state.SetItemsProcessed(chunks);
}

void BM_MultilingualLookAheadStream(benchmark::State& state) {
    runLookAheadStream(state, true);
}
BENCHMARK(BM_MultilingualLookAheadStream)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MultilingualLookAheadDisabledStream(benchmark::State& state) {
    runLookAheadStream(state, false);
}
BENCHMARK(BM_MultilingualLookAheadDisabledStream)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace sonqua
