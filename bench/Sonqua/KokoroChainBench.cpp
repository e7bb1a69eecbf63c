// The Kokoro stage chain at its limits, T = 512 input ids and T_a = 2000 frames, over seven scripted
// stages that answer with arrays made once and reused, so the figure is the chain's own array work:
// building the inputs and copying every output into a fresh dense array of the next stage's precision.
// Beside it, in the same run, the same number of elements (every copied or read element of one
// synthesis) converted once by convertFloatToHalf alone. Both report microseconds per synthesis.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Accelerate/Float16.h"
#include "Sonqua/TTS/Kokoro/KokoroAneSynthesizer.h"
#include "tests/Support/ScriptedKokoroModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using tamsel::testing::ScriptedKokoroModels;

constexpr std::size_t inputTokens = 512;

// The arrays the chain builds from its own arguments rather than from a stage's output.
bool builtFromArguments(const std::string& name) {
    return name == "input_ids" || name == "attention_mask" || name == "style_s" || name == "speed" ||
           name == "style_timbre" || name == "pred_dur";
}

struct ChainFixture {
    tamsel::testing::TemporaryDirectory folder;
    ScriptedKokoroModels models{ScriptedKokoroModels::Sizes{64, 10}};
    std::vector<std::int32_t> ids = std::vector<std::int32_t>(inputTokens, 7);
    std::vector<float> styleS = std::vector<float>(128, 0.5f);
    std::vector<float> styleTimbre = std::vector<float>(128, 0.25f);
    std::unique_ptr<ScriptedKokoroModels::Table> table;
    // Elements one synthesis copies or reads out of the stages' outputs.
    std::size_t copiedElements = 0;

    ChainFixture() {
        for (KokoroAneStage stage : KokoroAneStage::allCases()) {
            models.writeStage(folder.path(), stage);
        }
        // 464 ids of 4 frames and 48 of 3: 2000 frames, the cap.
        std::vector<double> durations(inputTokens, 4.0);
        std::fill(durations.begin() + 464, durations.end(), 3.0);
        models.setDurations(durations);
        table = std::make_unique<ScriptedKokoroModels::Table>(folder.path());
        const KokoroAneSynthesisResult result =
            KokoroAneSynthesizer::synthesize(ids, styleS, styleTimbre, 1.0f, *table);
        copiedElements = result.samples.size() + inputTokens; // "audio" and "duration" are read as floats
        for (const ScriptedKokoroModels::Call& call : models.calls()) {
            for (const auto& [name, array] : call.inputs) {
                if (!builtFromArguments(name)) {
                    copiedElements += array.values.size();
                }
            }
        }
        models.setRecording(false);
    }
};

ChainFixture& chainFixture() {
    static ChainFixture fixture;
    return fixture;
}

void BM_KokoroChainSynthesize(benchmark::State& state) {
    ChainFixture& fixture = chainFixture();
    for (auto _ : state) {
        KokoroAneSynthesisResult result = KokoroAneSynthesizer::synthesize(
            fixture.ids, fixture.styleS, fixture.styleTimbre, 1.0f, *fixture.table);
        benchmark::DoNotOptimize(result.samples.data());
    }
    state.counters["elements"] = static_cast<double>(fixture.copiedElements);
}
BENCHMARK(BM_KokoroChainSynthesize)->Unit(benchmark::kMicrosecond);

void BM_KokoroChainElementsThroughFloatToHalf(benchmark::State& state) {
    const std::size_t count = chainFixture().copiedElements;
    const std::vector<float> source(count, 0.5f);
    std::vector<std::uint16_t> target(count);
    for (auto _ : state) {
        platform::convertFloatToHalf(source.data(), target.data(), count);
        benchmark::DoNotOptimize(target.data());
    }
    state.counters["elements"] = static_cast<double>(count);
}
BENCHMARK(BM_KokoroChainElementsThroughFloatToHalf)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sonqua
