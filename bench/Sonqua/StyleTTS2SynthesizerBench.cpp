// One 256-token StyleTTS2 chunk through the synthesizer over zero-cost scripted stages (each answers
// arrays made once) of realistic sizes: 512 text-encoder channels, 640 duration channels, 3 frames per
// token (768 frames), beside cblas_sgemm alone on the chunk's two alignment products, [640, 256] and
// [512, 256] times [256, 768]. What is left is the engine's own cost per chunk: padding, noise, style,
// durations, alignment, shifts and the copies into and out of the stages.
#include <benchmark/benchmark.h>
#include <cblas.h>

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "Platform/ML/FeatureValue.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2ModelStore.h"
#include "Sonqua/TTS/StyleTTS2/StyleTTS2Synthesizer.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr std::size_t chunkTokens = 256;
constexpr std::size_t asrChannels = 512;
constexpr std::size_t enChannels = 640;
constexpr std::size_t framesPerToken = 3;
// 256 tokens of 3 frames give 768. The scripted logits and array shapes below, and the alignment
// of the sgemm benchmark, are all built from these constants, so the two benchmarks stay
// comparable when one changes.
constexpr std::size_t chunkFrames = chunkTokens * framesPerToken;

using StageOutputs = std::map<std::string, std::shared_ptr<MultiArray>>;

// Stands in for one stage: it ignores its inputs and answers each prediction with the arrays made
// at setup, so a call costs little more than filling a small dictionary.
class StageOutputsBackend : public platform::ModelBackend {
public:
    explicit StageOutputsBackend(std::shared_ptr<StageOutputs> outputs) : outputs_(std::move(outputs)) {}

    platform::DictionaryFeatureProvider predict(const platform::DictionaryFeatureProvider&,
                                                const platform::ModelState::Buffers*) override {
        platform::DictionaryFeatureProvider provider;
        for (const auto& [name, array] : *outputs_) {
            provider.set(name, platform::FeatureValue(array));
        }
        return provider;
    }

private:
    std::shared_ptr<StageOutputs> outputs_;
};

std::shared_ptr<MultiArray> filled(std::vector<std::size_t> shape, float value) {
    auto array = MultiArray::make(std::move(shape), MultiArrayDataType::float32);
    std::fill_n(array->data<float>(), array->count(), value);
    return array;
}

// The eight default bundles and the 256-token bucket pair in a temporary cache, loaded by a store.
class ZeroCostStyleTTS2Stages {
public:
    // Takes each stage through the same steps: register a backend for its outputs, describe a
    // bundle that names this backend, and write the bundle under each of the stage's names. The
    // store comes last because it loads what has been written, and loading here keeps that cost
    // out of the timed loop.
    ZeroCostStyleTTS2Stages() {
        // 50 duration classes, 3 of them certain: 3 frames per token.
        auto logits = filled({1, chunkTokens, 50}, -20.0f);
        for (std::size_t token = 0; token < chunkTokens; ++token) {
            // Each token owns 50 consecutive floats, so token 2 gets its high values at 100 to
            // 102. A sigmoid takes 20 to nearly 1 and -20 to about 2e-9, which makes a token's
            // classes add up to 3.
            std::fill_n(logits->data<float>() + token * 50, framesPerToken, 20.0f);
        }
        // 768 frames of 300 samples make 230,400 samples, the length of both the harmonic source
        // and the waveform.
        const std::size_t samples = chunkFrames * 300;
        // The first name of an entry is also its key in inputsOf and the name its backend is
        // registered with; a second name is a further bundle answered by the same backend.
        const std::vector<std::pair<std::vector<std::string>, StageOutputs>> stages{
            {{"text_encoder_fp16"}, {{"features", filled({1, asrChannels, chunkTokens}, 0.1f)}}},
            {{"bert_fp16", "bert_fp16_t256"},
             {{"bert_dur", filled({1, chunkTokens, 768}, 0.2f)},
              {"d_en", filled({1, 768, chunkTokens}, 0.3f)}}},
            {{"ref_encoder_fp16"}, {{"ref_s", filled({1, 256}, 0.4f)}}},
            {{"fused_diffusion_sampler_fp16", "fused_diffusion_sampler_fp16_t256"},
             {{"s_pred", filled({1, 256}, 0.5f)}}},
            {{"duration_predictor_fp16"},
             {{"d", filled({1, chunkTokens, enChannels}, 0.6f)}, {"logits", logits}}},
            {{"fused_f0n_har_source"},
             {{"a_f0", filled({1, 2 * chunkFrames}, 0.7f)},
              {"b_n", filled({1, 2 * chunkFrames}, 0.8f)},
              {"c_har", filled({1, 1, samples}, 0.9f)}}},
            {{"decoder_pre_fp16"}, {{"x_pre", filled({1, 512, 2 * chunkFrames}, 0.1f)}}},
            {{"decoder_upsample_fp16"}, {{"waveform", filled({1, samples}, 0.2f)}}},
        };
        const std::filesystem::path engine = folder_.path() / "styletts2";
        std::filesystem::create_directories(engine);
        for (const auto& [names, outputs] : stages) {
            // Copies the map but not the arrays: the shared pointers still lead to the ones made
            // above.
            auto shared = std::make_shared<StageOutputs>(outputs);
            backends_.push_back(tamsel::testing::registerScriptedBackend<StageOutputsBackend>(
                "bench-styletts2", names[0], shared));
            tamsel::testing::FakeModelBundle bundle;
            bundle.backend(backends_.back());
            for (const auto& [name, array] : outputs) {
                bundle.output(name, MultiArrayDataType::float32, {});
            }
            // Inputs of free shape, declared by name for each stage.
            for (const char* input : inputsOf(names[0])) {
                // The names are C strings, so they are wrapped in std::string to compare text
                // rather than addresses.
                const bool integer = std::string(input) == "tokens" ||
                                     std::string(input) == "input_lengths" ||
                                     std::string(input) == "attention_mask";
                bundle.input(input, integer ? MultiArrayDataType::int32 : MultiArrayDataType::float32, {});
            }
            for (const std::string& name : names) {
                bundle.writeCompiled(engine, name);
            }
        }
        // The store is given the parent folder, not the styletts2 folder inside it that holds the
        // bundles.
        store = std::make_shared<StyleTTS2ModelStore>(folder_.path(), platform::ComputeUnits::cpuOnly);
        store->loadIfNeeded();
    }
    // Drops the store before unregistering the backends its models were loaded with. Left to
    // member destruction, it would go only after this body, and after the temporary folder too,
    // since members are destroyed in reverse order of declaration.
    ~ZeroCostStyleTTS2Stages() {
        store.reset();
        for (const std::string& name : backends_) {
            platform::ModelBackendRegistry::remove(name);
        }
    }

    std::shared_ptr<StyleTTS2ModelStore> store;

private:
    // The lookup throws std::out_of_range for a name without an entry, so a new stage needs its
    // inputs listed here under its first name.
    static std::vector<const char*> inputsOf(const std::string& stage) {
        static const std::map<std::string, std::vector<const char*>> inputs{
            {"text_encoder_fp16", {"tokens", "input_lengths", "text_mask"}},
            {"bert_fp16", {"tokens", "attention_mask"}},
            {"ref_encoder_fp16", {"mel"}},
            {"fused_diffusion_sampler_fp16", {"noise_init", "noises_aux", "embedding", "features"}},
            {"duration_predictor_fp16", {"d_en", "s", "text_mask"}},
            {"fused_f0n_har_source", {"en", "s"}},
            {"decoder_pre_fp16", {"asr", "f0_pred", "n_pred", "ref"}},
            {"decoder_upsample_fp16", {"x_pre", "ref", "har_source"}},
        };
        return inputs.at(stage);
    }

    tamsel::testing::TemporaryDirectory folder_;
    std::vector<std::string> backends_;
};

// The synthesizer is declared after the stages and so destroyed before them, which releases any
// hold it has on the store before the backends are removed. Each iteration passes the same ids,
// mel of 80 × 300 values and settings, and so repeats the same work.
void BM_StyleTTS2SynthesizeChunk256(benchmark::State& state) {
    const ZeroCostStyleTTS2Stages stages;
    const StyleTTS2Synthesizer synthesizer(stages.store);
    const std::vector<std::int32_t> ids(chunkTokens, 50);
    const std::vector<float> mel(80 * 300, 0.1f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(synthesizer.synthesize(ids, mel, 300, 0.3f, 0.7f, 7));
    }
}
BENCHMARK(BM_StyleTTS2SynthesizeChunk256)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StyleTTS2AlignmentProductsSgemm(benchmark::State& state) {
    // Keeps the products on one thread. The setting is global to OpenBLAS and stays in force for
    // benchmarks that run later in the same process.
    openblas_set_num_threads(1);
    const std::vector<float> en(enChannels * chunkTokens, 0.6f);
    const std::vector<float> asr(asrChannels * chunkTokens, 0.1f);
    std::vector<float> alignment(chunkTokens * chunkFrames, 0.0f);
    for (std::size_t token = 0; token < chunkTokens; ++token) {
        // Row-major [256, 768] with three ones per row, each row starting where the last one
        // stopped: token 2 sets columns 6 to 8, at offsets 1542 to 1544, and token 255 ends at
        // column 767, the last.
        std::fill_n(alignment.begin() + token * chunkFrames + token * framesPerToken, framesPerToken, 1.0f);
    }
    std::vector<float> enOut(enChannels * chunkFrames);
    std::vector<float> asrOut(asrChannels * chunkFrames);
    // Multiplies [rows, 256] by [256, 768] into [rows, 768]; left and out must have those sizes.
    // The factor 0 for the output makes each call overwrite the previous result instead of adding
    // to it.
    const auto product = [&](const std::vector<float>& left, std::size_t rows, std::vector<float>& out) {
        cblas_sgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, static_cast<int>(rows),
                    static_cast<int>(chunkFrames), static_cast<int>(chunkTokens), 1.0f, left.data(),
                    static_cast<int>(chunkTokens), alignment.data(), static_cast<int>(chunkFrames), 0.0f,
                    out.data(), static_cast<int>(chunkFrames));
    };
    for (auto _ : state) {
        product(en, enChannels, enOut);
        product(asr, asrChannels, asrOut);
        benchmark::DoNotOptimize(enOut.data());
        benchmark::DoNotOptimize(asrOut.data());
    }
}
BENCHMARK(BM_StyleTTS2AlignmentProductsSgemm)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace sonqua
