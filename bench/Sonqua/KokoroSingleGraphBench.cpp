// Kokoro's real single graph (the Linux model set's export, fetched by name into the engine's model cache)
// speaking about 20 s of speech: one synthesis through the engine's single-graph path and our ONNX back
// end, beside onnxruntime-node running the same graph on the same ids, style row and speed with as many
// threads, in the same run, once with the runtime's default of idle threads spinning and once with them
// blocking as our sessions' do (a desktop app holds several models). The hub serves the export here
// without its voices, so every side takes a fixed style row (zeros) in place of a voice's. Each reports
// the time of one synthesis and its real-time factor ("rtf", synthesis time over the speech's duration).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelConfiguration.h"
#include "Sonqua/Shared/Catalogue/LinuxModels/KokoroOnnxExport.h"
#include "Sonqua/Shared/Catalogue/ModelNames/SpeechSynthesis.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/LinuxModelDownloader.h"
#include "Sonqua/Shared/Speech/TtsCacheDirectory.h"
#include "Sonqua/TTS/Kokoro/KokoroAneResourceDownloader.h"
#include "Sonqua/TTS/Kokoro/KokoroAneVocab.h"
#include "Sonqua/TTS/Kokoro/KokoroSingleGraphSynthesizer.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
namespace names = ModelNames::KokoroAne;

// The graph's threads on both sides: the single-graph bundle's own choice.
constexpr int threads = 4;

// "The harbour plans were approved this morning." in the engine's phonemes; nine of them make about 20 s
// with the zero row.
const std::string sentence = "\u00f0\u0259 h\u02c8\u0251\u0279b\u0259\u0279 pl\u02c8\u00e6nz w\u025c\u0279 "
                             "\u0259p\u0279\u02c8uvd \u00f0\u026as m\u02c8\u0254\u0279n\u026a\u014b.";

struct Speech {
    tamsel::testing::TemporaryDirectory scratch;
    std::optional<std::string> failure;
    fs::path bundle;
    std::vector<std::int32_t> ids;
    std::vector<float> half = std::vector<float>(128, 0.0f);
    fs::path spinningPeerInputs;
    fs::path blockingPeerInputs;

    Speech() {
        const fs::path models =
            TtsCacheDirectory::ensure() / std::string(KokoroAneResourceDownloader::modelsSubdirectory);
        try {
            LinuxModelDownloader::download(KokoroOnnxExport::entry(), models,
                                           {std::string(names::singleGraph), std::string(names::vocab)},
                                           DownloadConfig::defaultConfig(), {}, std::nullopt, {});
        } catch (const std::exception& error) {
            failure = std::string(KokoroOnnxExport::repository) + " could not be fetched: " + error.what();
            return;
        }
        const fs::path folder =
            KokoroAneResourceDownloader::repositoryDirectory(KokoroAneVariant::english, models);
        bundle = folder / std::string(names::singleGraph);
        std::string phonemes = sentence;
        for (int i = 1; i < 9; ++i) {
            phonemes += " " + sentence;
        }
        ids = KokoroAneVocab::load(folder / std::string(names::vocab)).encode(phonemes);
        for (const bool spinning : {true, false}) {
            const nlohmann::json inputs{{"ids", ids},
                                        {"style", std::vector<float>(256, 0.0f)},
                                        {"speed", 1.0},
                                        {"threads", threads},
                                        {"spinning", spinning}};
            const fs::path file = scratch.path() / (spinning ? "spinning.json" : "blocking.json");
            tamsel::testing::writeFile(file, inputs.dump());
            (spinning ? spinningPeerInputs : blockingPeerInputs) = file;
        }
    }
};

Speech& speech() {
    static Speech instance;
    return instance;
}

void BM_KokoroSingleGraphSynthesis(benchmark::State& state) {
    if (speech().failure) {
        state.SkipWithError(speech().failure->c_str());
        return;
    }
    platform::ModelConfiguration configuration;
    configuration.computeUnits = platform::ComputeUnits::cpuOnly;
    configuration.threadCount = threads;
    const auto model = platform::Model::load(speech().bundle, configuration);
    // One synthesis warms the session up, as the peer's does before it is timed.
    benchmark::DoNotOptimize(
        KokoroSingleGraphSynthesizer::synthesize(speech().ids, speech().half, speech().half, 1.0f, *model)
            .samples.data());
    double seconds = 0;
    double synthesis = 0;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        const KokoroAneSynthesisResult result = KokoroSingleGraphSynthesizer::synthesize(
            speech().ids, speech().half, speech().half, 1.0f, *model);
        synthesis += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        seconds = result.durationSeconds();
        benchmark::DoNotOptimize(result.samples.data());
    }
    state.counters["speech_s"] = seconds;
    state.counters["rtf"] = synthesis / static_cast<double>(state.iterations()) / seconds;
}
BENCHMARK(BM_KokoroSingleGraphSynthesis)->Iterations(5)->Unit(benchmark::kMillisecond);

void runNodePeer(benchmark::State& state, const fs::path& inputs) {
    if (speech().failure) {
        state.SkipWithError(speech().failure->c_str());
        return;
    }
    const std::optional<fs::path> nodeModules = tamsel::testing::fetchedOnnxFixture("node_modules");
    if (!nodeModules) {
        state.SkipWithError("onnxruntime-node was not fetched: run scripts/install-deps");
        return;
    }
    constexpr int predictions = 5;
    double seconds = 0;
    double synthesis = 0;
    for (auto _ : state) {
        tamsel::testing::PipedProcess peer(
            {"node", ONNX_NODE_PEER_SCRIPT, nodeModules->string(),
             speech().bundle.string() + "/" + std::string(KokoroOnnxExport::graphFile), "kokoro",
             std::to_string(predictions), inputs.string()});
        std::istringstream line(peer.line(std::chrono::minutes(10)));
        double nanoseconds = -1;
        std::size_t samples = 0;
        if (!(line >> nanoseconds >> samples)) {
            state.SkipWithError("onnxruntime-node did not run the graph");
            return;
        }
        seconds = static_cast<double>(samples) / 24000.0;
        synthesis = nanoseconds * 1e-9;
        state.SetIterationTime(synthesis);
    }
    state.counters["speech_s"] = seconds;
    state.counters["rtf"] = synthesis / seconds;
}
void BM_OnnxRuntimeNodeKokoroSynthesis(benchmark::State& state) {
    runNodePeer(state, speech().spinningPeerInputs);
}
BENCHMARK(BM_OnnxRuntimeNodeKokoroSynthesis)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_OnnxRuntimeNodeKokoroSynthesisBlockingThreads(benchmark::State& state) {
    runNodePeer(state, speech().blockingPeerInputs);
}
BENCHMARK(BM_OnnxRuntimeNodeKokoroSynthesisBlockingThreads)
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
