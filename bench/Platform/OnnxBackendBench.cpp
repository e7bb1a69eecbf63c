// One prediction of a real network (Silero VAD, a 576-sample window with its state) and of a generated
// five-layer MLP (16 × 256 through five 256-wide layers) through our ONNX back end, beside
// onnxruntime-node running the same graphs on one thread in the same run.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include "Platform/ML/Model.h"
#include "Platform/ML/OnnxGraphMapping.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/OnnxFixtures.h"
#include "tests/Support/PipedProcess.h"
#include "tests/Support/ProcessSpawn.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::Model;
using platform::MultiArray;
using platform::MultiArrayDataType;
using platform::onnx::OnnxGraphMapping;

// Inputs shared by the benchmarks below, each of which checks the part it needs: `silero` and
// `nodeModules` are empty when the fixture was not fetched, and `made` stays false when the MLP
// could not be generated. A missing piece so skips only the benchmarks that use it.
struct Graphs {
    tamsel::testing::TemporaryDirectory folder;
    std::optional<fs::path> silero = tamsel::testing::fetchedOnnxFixture("silero_vad.onnx");
    std::optional<fs::path> nodeModules = tamsel::testing::fetchedOnnxFixture("node_modules");
    fs::path mlp;
    bool made = false;

    Graphs() {
        made = tamsel::testing::runToSuccess(
            {"/usr/bin/python3", ONNX_TEST_GRAPHS_SCRIPT, folder.path().string()});
        // Set whether or not the script succeeded, so `made` must be checked before this path is
        // used.
        mlp = folder.path() / "mlp.onnx";
    }
};

// Built on the first call, so the Python script runs once, inside the first benchmark that asks,
// and the folder with its graphs and bundles lasts until the process exits.
Graphs& graphs() {
    static Graphs instance;
    return instance;
}

// The mapping holds the bare file name, because the graph is copied into the bundle beside it.
// Overwriting lets a benchmark function that the library calls several times, to settle its
// iteration count, write the same name again.
fs::path bundleOf(const fs::path& graph, tamsel::testing::FakeModelBundle features, OnnxGraphMapping mapping,
                  const std::string& name) {
    mapping.graph.path = graph.filename().string();
    const fs::path bundle = features.onnx(mapping).writeCompiled(graphs().folder.path(), name);
    fs::copy_file(graph, bundle / graph.filename(), fs::copy_options::overwrite_existing);
    return bundle;
}

// The peer's mean time of one prediction, in seconds; negative when it cannot run.
double nodePeerSeconds(const fs::path& graph, const char* kind, int predictions) {
    if (!graphs().nodeModules) {
        return -1;
    }
    tamsel::testing::PipedProcess peer({"node", ONNX_NODE_PEER_SCRIPT, graphs().nodeModules->string(),
                                        graph.string(), kind, std::to_string(predictions)});
    const std::string line = peer.line(std::chrono::minutes(5));
    // The peer prints nanoseconds: a line of 250000 gives 0.00025 s, reported as 250 µs. An empty
    // line becomes -1, which `runPeer` turns into a skip.
    return line.empty() ? -1 : std::stod(line) * 1e-9;
}

// One iteration is a whole peer process making 5000 predictions, but the time recorded is its mean
// for one. Benchmarks calling this therefore need `UseManualTime`, or the process's own start
// would be measured.
void runPeer(benchmark::State& state, const fs::path& graph, const char* kind) {
    for (auto _ : state) {
        const double seconds = nodePeerSeconds(graph, kind, 5000);
        if (seconds < 0) {
            state.SkipWithError("onnxruntime-node did not run: run scripts/install-deps");
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_OnnxBackendSileroVadWindow(benchmark::State& state) {
    if (!graphs().silero) {
        state.SkipWithError("the Silero VAD graph was not fetched: run scripts/install-deps");
        return;
    }
    // Loading, state and input stay outside the loop, so only predictions are timed; one state
    // serves all iterations of a run.
    auto model = Model::load(tamsel::testing::writeSileroVadBundle(graphs().folder.path(), *graphs().silero));
    auto modelState = model->makeState();
    auto input = MultiArray::make({1, 576}, MultiArrayDataType::float32);
    for (std::size_t i = 0; i < 576; ++i) {
        // A quiet sine of amplitude 0.1 with a period of about 126 samples (2π / 0.05), so the
        // window holds some 4.6 cycles.
        input->data<float>()[i] = static_cast<float>(std::sin(static_cast<double>(i) * 0.05) * 0.1);
    }
    const DictionaryFeatureProvider inputs({{"input", input}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->prediction(inputs, *modelState));
    }
}
BENCHMARK(BM_OnnxBackendSileroVadWindow)->Unit(benchmark::kMicrosecond);

void BM_OnnxRuntimeNodeSileroVadWindow(benchmark::State& state) {
    if (!graphs().silero) {
        state.SkipWithError("the Silero VAD graph was not fetched: run scripts/install-deps");
        return;
    }
    runPeer(state, *graphs().silero, "silero");
}
// A single iteration, since the peer already averages over its predictions; with times this short
// the library would otherwise start a great many processes to fill its minimum time.
BENCHMARK(BM_OnnxRuntimeNodeSileroVadWindow)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

void BM_OnnxBackendMlp(benchmark::State& state) {
    if (!graphs().made) {
        state.SkipWithError("python3-onnx could not make the graph");
        return;
    }
    // The empty mapping gets only its graph path, from `bundleOf`; names and shapes are declared
    // here and go with the generated graph.
    auto model = Model::load(bundleOf(graphs().mlp,
                                      tamsel::testing::FakeModelBundle()
                                          .input("x", MultiArrayDataType::float32, {16, 256})
                                          .output("z4", MultiArrayDataType::float32, {16, 256}),
                                      {}, "Mlp"));
    auto x = MultiArray::make({16, 256}, MultiArrayDataType::float32);
    // Fills all 16 × 256 = 4096 values, row after row.
    for (std::size_t i = 0; i < x->count(); ++i) {
        x->data<float>()[i] = static_cast<float>(std::cos(static_cast<double>(i) * 0.01));
    }
    const DictionaryFeatureProvider inputs({{"x", x}});
    for (auto _ : state) {
        benchmark::DoNotOptimize(model->prediction(inputs));
    }
}
BENCHMARK(BM_OnnxBackendMlp)->Unit(benchmark::kMicrosecond);

void BM_OnnxRuntimeNodeMlp(benchmark::State& state) {
    if (!graphs().made) {
        state.SkipWithError("python3-onnx could not make the graph");
        return;
    }
    runPeer(state, graphs().mlp, "mlp");
}
BENCHMARK(BM_OnnxRuntimeNodeMlp)->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

} // namespace
