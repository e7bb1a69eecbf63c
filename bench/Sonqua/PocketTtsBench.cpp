// PocketTTS's work around its models. Chunking a 10,000-word text of sentences for a voice at cache
// position 125 with the language pack's budgets, beside one libsentencepiece encode of the same text
// with the same model. And one generated frame (FlowLM step, flow decoding with its noise, Mimi
// decode) over zero-cost scripted models of 6 layers, beside the three bare predictions with the same
// inputs: what is left is the engine's own cost per 80 ms frame.
#include <benchmark/benchmark.h>
#include <sentencepiece_processor.h>

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsConstants.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerChunking.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerEmbedding.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerFrame.h"
#include "bench/Sonqua/SentencePieceBenchInput.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using namespace PocketTtsSynthesizer;
using platform::MultiArray;
using platform::MultiArrayDataType;

void BM_PocketTtsChunkTenThousandWords(benchmark::State& state) {
    const bench::SentencePieceBenchInput& input = bench::sentencePieceBenchInput();
    const SentencePieceTokenizer tokenizer(input.model);
    // The voice's cache position, 125, lowers or keeps the token limit here and is passed again to
    // the chunker below. Both calls must get the same position, or the budget would belong to a
    // different voice than the text is chunked for.
    const int budget = effectiveMaxTokensPerChunk(PocketTtsConstants::maxTokensPerChunk, 125);
    std::size_t chunks = 0;
    for (auto _ : state) {
        // The preferred size is capped at the budget, so the chunker is never asked to aim for
        // chunks larger than its own maximum.
        const std::vector<TextChunk> made = chunkTextWithMetadata(
            input.sentences, tokenizer, budget, std::min(budget, PocketTtsConstants::preferredTokensPerChunk),
            125, PocketTtsLanguage::english);
        chunks = made.size();
        benchmark::DoNotOptimize(made);
    }
    state.counters["chunks"] = static_cast<double>(chunks);
}
BENCHMARK(BM_PocketTtsChunkTenThousandWords)->Unit(benchmark::kMillisecond);

void BM_PocketTtsChunkPeerLibSentencePieceEncode(benchmark::State& state) {
    const bench::SentencePieceBenchInput& input = bench::sentencePieceBenchInput();
    sentencepiece::SentencePieceProcessor processor;
    // The model is parsed before the timed loop. On a refusal the benchmark is marked as skipped
    // and returns without entering the loop, so no time is reported for a processor that has no
    // model.
    if (!processor.LoadFromSerializedProto(input.model).ok()) {
        state.SkipWithError("libsentencepiece refused the model");
        return;
    }
    // The vector lives outside the loop so that its storage can be reused from one encode to the
    // next.
    std::vector<int> ids;
    for (auto _ : state) {
        processor.Encode(input.sentences, &ids).IgnoreError();
        benchmark::DoNotOptimize(ids);
    }
}
BENCHMARK(BM_PocketTtsChunkPeerLibSentencePieceEncode)->Unit(benchmark::kMillisecond);

// A back end that costs nothing: each output is an input passed through or an array made once.
struct PassThrough {
    // Keyed by output name, with the name of the input that answers it as the value:
    // "latent_final" maps to "latent_init".
    std::map<std::string, std::string> inputForOutput;
    std::map<std::string, std::shared_ptr<MultiArray>> fixedOutputs;
};

// Answers a prediction from the two maps of a PassThrough and computes nothing, so the time
// measured around it belongs to the caller and the model layer. The state buffers are ignored:
// recurrent state travels as ordinary inputs and outputs.
class PassThroughBackend : public platform::ModelBackend {
public:
    explicit PassThroughBackend(std::shared_ptr<PassThrough> outputs) : outputs_(std::move(outputs)) {}

    platform::DictionaryFeatureProvider predict(const platform::DictionaryFeatureProvider& inputs,
                                                const platform::ModelState::Buffers*) override {
        platform::DictionaryFeatureProvider outputs;
        for (const auto& [output, input] : outputs_->inputForOutput) {
            outputs.set(output, platform::FeatureValue(inputs.multiArray(input)));
        }
        for (const auto& [output, array] : outputs_->fixedOutputs) {
            outputs.set(output, platform::FeatureValue(array));
        }
        return outputs;
    }

private:
    // Shared with the code that registers the back end, which fills the maps after handing the
    // pointer over. A copy taken at construction would still be empty.
    std::shared_ptr<PassThrough> outputs_;
};

constexpr int benchLayers = 6;
// One layer's cache holds 2 * 512 * 16 * 64 = 1,048,576 floats, or 4 MiB, so six layers carry 24
// MiB.
const std::vector<std::size_t> benchCacheShape{2, 1, 512, 16, 64};
// The order matters: an entry's place in this list decides the name of its output in the Mimi
// bundle, from var_100 for upsample_partial to var_106 for conv_final_prev.
const std::vector<std::pair<std::string, std::vector<std::size_t>>> benchMimiStates{
    {"upsample_partial", {1, 512, 16}},
    {"attn0_cache", {2, 1, 8, 250, 64}},
    {"attn0_offset", {1}},
    {"attn1_cache", {2, 1, 8, 250, 64}},
    {"attn1_offset", {1}},
    {"conv0_prev", {1, 512, 6}},
    {"conv_final_prev", {1, 64, 2}}};

// The three models of one frame over zero-cost back ends, loaded from bundles in a temporary folder.
class ZeroCostFrameModels {
public:
    // Each model is described twice, and the two must agree: the bundle declares names and shapes,
    // the PassThrough says what answers each declared output. The bundles are then written and
    // loaded, and the keys are discovered last because they are read from the loaded models'
    // descriptions.
    ZeroCostFrameModels() {
        const auto f32 = MultiArrayDataType::float32;
        auto flowLM = std::make_shared<PassThrough>();
        tamsel::testing::FakeModelBundle flowLMBundle;
        flowLMBundle.backend(backendFor(flowLM, "flowlm"))
            .input("sequence", f32, {1, 1, 32})
            .input("bos_emb", f32, {32})
            .output("out", f32, {1, 1, 1024})
            .output("logit", f32, {1, 1, 1});
        for (int layer = 0; layer < benchLayers; ++layer) {
            const std::string index = std::to_string(layer);
            // Cache outputs take odd numbers: layer 0 gives new_cache_1, layer 5 gives
            // new_cache_11.
            const std::string cacheOutput = "new_cache_" + std::to_string(2 * layer + 1);
            flowLMBundle.input("cache" + index, f32, benchCacheShape)
                .input("position" + index, f32, {1})
                .output(cacheOutput, f32, benchCacheShape)
                .output("var_" + index, f32, {1});
            flowLM->inputForOutput[cacheOutput] = "cache" + index;
            // The position comes back as it went in, so the model itself never moves it forward,
            // however many iterations the benchmark runs.
            flowLM->inputForOutput["var_" + index] = "position" + index;
        }
        flowLM->fixedOutputs["out"] = MultiArray::make({1, 1, 1024}, f32);
        flowLM->fixedOutputs["logit"] = MultiArray::make({1, 1, 1}, f32);

        auto flow = std::make_shared<PassThrough>();
        flow->inputForOutput["latent_final"] = "latent_init";
        tamsel::testing::FakeModelBundle flowBundle;
        flowBundle.backend(backendFor(flow, "flow"))
            .input("transformer_out", f32, {1, 1024})
            .input("latent_init", f32, {1, 32})
            .output("latent_final", f32, {1, 32});

        auto mimi = std::make_shared<PassThrough>();
        // 1920 samples for a frame of 80 ms, which is 24,000 samples a second.
        mimi->fixedOutputs["audio"] = MultiArray::make({1, 1, 1920}, f32);
        tamsel::testing::FakeModelBundle mimiBundle;
        mimiBundle.backend(backendFor(mimi, "mimi"))
            .input("latent", f32, {1, 32})
            .output("audio", f32, {1, 1, 1920});
        for (std::size_t index = 0; index < benchMimiStates.size(); ++index) {
            const auto& [name, shape] = benchMimiStates[index];
            const std::string output = "var_" + std::to_string(100 + index);
            mimiBundle.input(name, f32, shape).output(output, f32, shape);
            mimi->inputForOutput[output] = name;
        }

        flowLMModel = platform::Model::load(flowLMBundle.writeCompiled(folder_.path(), "flowlm_step"));
        flowModel = platform::Model::load(flowBundle.writeCompiled(folder_.path(), "flow_decoder_fused"));
        mimiModel = platform::Model::load(mimiBundle.writeCompiled(folder_.path(), "mimi_decoder"));
        flowLMKeys =
            PocketTtsLayerKeys::discover(flowLMModel->modelDescription(),
                                         PocketTtsLayerKeys::ModelKind::flowLM, benchLayers, "flowlm_step");
        mimiKeys = PocketTtsMimiKeys::discover(mimiModel->modelDescription());
    }

    // The registry is reached through static calls and outlives this object, so the names
    // registered here are taken out again. Both frame benchmarks build their own set of models.
    ~ZeroCostFrameModels() {
        for (const std::string& name : backends_) {
            platform::ModelBackendRegistry::remove(name);
        }
    }

    std::shared_ptr<platform::Model> flowLMModel;
    std::shared_ptr<platform::Model> flowModel;
    std::shared_ptr<platform::Model> mimiModel;
    PocketTtsLayerKeys flowLMKeys;
    PocketTtsMimiKeys mimiKeys;

private:
    // Registers a back end over the given outputs and returns the name the bundle must carry to
    // reach it. The name is also kept for the destructor.
    std::string backendFor(const std::shared_ptr<PassThrough>& outputs, std::string_view role) {
        backends_.push_back(
            tamsel::testing::registerScriptedBackend<PassThroughBackend>("bench-pocket", role, outputs));
        return backends_.back();
    }

    tamsel::testing::TemporaryDirectory folder_;
    std::vector<std::string> backends_;
};

// The value 1 stands for one frame per iteration. It is multiplied by the iterations, divided by
// the time and inverted: 1000 iterations in 0.05 s give 20,000 a second, shown as 50 microseconds
// per frame.
void setPerFrame(benchmark::State& state) {
    state.counters["per_frame"] =
        benchmark::Counter(1, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Cache, Mimi state, noise generator and latent live across iterations, so the loop runs like one
// long utterance and not like repeated first frames. The fixed seed starts each run from the same
// noise.
void BM_PocketTtsFrame(benchmark::State& state) {
    const ZeroCostFrameModels models;
    KVCacheState cache = emptyKVCacheState(benchLayers, false);
    MimiState mimi;
    for (const auto& [name, shape] : benchMimiStates) {
        mimi.tensors[name] = MultiArray::make(shape, MultiArrayDataType::float32);
    }
    const auto bos = createBosEmbedding(std::vector<float>(32, 0.1F));
    SeededRNG rng(92);
    std::vector<float> latent(32, 0.0F);
    for (auto _ : state) {
        const FlowLMStepResult step = runFlowLMStep(createSequenceFromLatent(latent), bos, cache,
                                                    *models.flowLMModel, models.flowLMKeys);
        // The decoded latent feeds the Mimi decoder below and becomes the input sequence of the
        // next iteration's FlowLM step, so these three calls can't be reordered.
        latent = flowDecode(*step.transformerOut, PocketTtsConstants::temperature, *models.flowModel, rng);
        benchmark::DoNotOptimize(runMimiDecoder(latent, mimi, *models.mimiModel, models.mimiKeys));
    }
    setPerFrame(state);
}
BENCHMARK(BM_PocketTtsFrame)->Unit(benchmark::kMicrosecond);

// The inputs are built once, before the loop, and no output is fed back. Their names and shapes
// must match those the bundles declare, so that the difference from the engine's frame is the
// engine's work and not a different input size.
void BM_PocketTtsFramePeerBarePredictions(benchmark::State& state) {
    const ZeroCostFrameModels models;
    const auto f32 = MultiArrayDataType::float32;
    platform::DictionaryFeatureProvider flowLMInputs;
    flowLMInputs.set("sequence", platform::FeatureValue(MultiArray::make({1, 1, 32}, f32)));
    flowLMInputs.set("bos_emb", platform::FeatureValue(MultiArray::make({32}, f32)));
    addCacheInputs(flowLMInputs, emptyKVCacheState(benchLayers, false), benchLayers);
    platform::DictionaryFeatureProvider flowInputs;
    flowInputs.set("transformer_out", platform::FeatureValue(MultiArray::make({1, 1024}, f32)));
    flowInputs.set("latent_init", platform::FeatureValue(MultiArray::make({1, 32}, f32)));
    platform::DictionaryFeatureProvider mimiInputs;
    mimiInputs.set("latent", platform::FeatureValue(MultiArray::make({1, 32}, f32)));
    for (const auto& [name, shape] : benchMimiStates) {
        mimiInputs.set(name, platform::FeatureValue(MultiArray::make(shape, f32)));
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(models.flowLMModel->prediction(flowLMInputs));
        benchmark::DoNotOptimize(models.flowModel->prediction(flowInputs));
        benchmark::DoNotOptimize(models.mimiModel->prediction(mimiInputs));
    }
    // The same counter as the engine's benchmark, so the two per-frame times can be subtracted
    // directly.
    setPerFrame(state);
}
BENCHMARK(BM_PocketTtsFramePeerBarePredictions)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sonqua
