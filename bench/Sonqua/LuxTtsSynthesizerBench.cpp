// One LuxTTS synthesis at the largest shape, F = 1024 (a 5-second prompt of 469 frames and 555 generated
// frames, the 555-frame vocoder), through zero-cost scripted stages that answer arrays made once, beside
// the FFTW and CBLAS mel front end (MelFFTWReference) set to this extractor's sizes, window and filter
// bank on the same 469 prompt frames. The reference takes power spectra and adds its floor where ours
// takes magnitudes and clamps; the work per frame is the same. What the synthesis adds to the mel is the
// engine's own cost: input filling, noise, the four state updates and the copies around the stages.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Platform/ML/FeatureValue.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsMelExtractor.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsModelStore.h"
#include "Sonqua/TTS/LuxTTS/LuxTtsSynthesizer.h"
#include "bench/Sonqua/MelFFTWReference.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScriptedBackends.h"
#include "tests/Support/ScriptedLuxTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;
using StageOutputs = std::map<std::string, std::shared_ptr<MultiArray>>;

constexpr std::size_t promptSamples = 120000;
// ceil(469 / 0.8455) = 555 generated frames: F = 1024.
constexpr float fullSpeed = 0.8455f;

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

const std::vector<float>& promptAudio() {
    static const std::vector<float> audio = [] {
        std::vector<float> samples(promptSamples);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            samples[i] = 0.3f * static_cast<float>((i * 7919) % 2000) / 2000.0f - 0.15f;
        }
        return samples;
    }();
    return audio;
}

// The repository's bundles in a temporary cache, each answering its fixed output, loaded by a store.
class ZeroCostLuxTtsStages {
public:
    ZeroCostLuxTtsStages() {
        const std::filesystem::path repo = folder_.path() / "luxtts";
        const std::vector<std::tuple<std::filesystem::path, std::string, StageOutputs>> stages{
            {repo / "gpu", "TextEncoder", {{"token_embeds", filled({1, 256, 100}, 0.1f)}}},
            {repo / "gpu", "FmDecoder", {{"v", filled({1, 1024, 100}, 0.2f)}}},
            {repo / "vocoder", "Vocoder282", {{"audio", filled({1, 282 * 512}, 0.3f)}}},
            {repo / "vocoder", "Vocoder555", {{"audio", filled({1, 555 * 512}, 0.3f)}}},
        };
        for (const auto& [folder, name, outputs] : stages) {
            std::filesystem::create_directories(folder);
            backends_.push_back(tamsel::testing::registerScriptedBackend<StageOutputsBackend>(
                "bench-luxtts", name, std::make_shared<StageOutputs>(outputs)));
            tamsel::testing::FakeModelBundle bundle;
            bundle.backend(backends_.back());
            for (const auto& [output, array] : outputs) {
                bundle.output(output, MultiArrayDataType::float32, {});
            }
            bundle.writeCompiled(folder, name);
        }
        tamsel::testing::ScriptedLuxTtsModels::writeTokens(repo);
        std::ofstream(repo / "config.json") << "{}\n";
        store = std::make_shared<LuxTtsModelStore>(folder_.path(), "gpu", platform::ComputeUnits::cpuOnly);
        store->loadIfNeeded();
    }
    ~ZeroCostLuxTtsStages() {
        store.reset();
        for (const std::string& name : backends_) {
            platform::ModelBackendRegistry::remove(name);
        }
    }

    std::shared_ptr<LuxTtsModelStore> store;

private:
    tamsel::testing::TemporaryDirectory folder_;
    std::vector<std::string> backends_;
};

void BM_LuxTtsSynthesizeFullShape(benchmark::State& state) {
    const ZeroCostLuxTtsStages stages;
    const LuxTtsSynthesizer synthesizer(stages.store);
    const std::vector<std::int64_t> ids{5};
    for (auto _ : state) {
        const LuxTtsSynthesisResult result = synthesizer.synthesize(ids, ids, promptAudio(), fullSpeed, 42);
        if (result.featuresLength != 1024) {
            state.SkipWithError("not the full shape");
            return;
        }
        benchmark::DoNotOptimize(result.samples.data());
    }
}
BENCHMARK(BM_LuxTtsSynthesizeFullShape)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LuxTtsMelExtract(benchmark::State& state) {
    const LuxTtsMelExtractor extractor;
    for (auto _ : state) {
        benchmark::DoNotOptimize(extractor.extract(promptAudio()));
    }
    state.counters["frames"] = static_cast<double>(LuxTtsMelExtractor::frameCount(promptSamples));
}
BENCHMARK(BM_LuxTtsMelExtract)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LuxTtsMelFFTWReference(benchmark::State& state) {
    const std::vector<float> window = LuxTtsMelExtractor::periodicHannWindow(1024);
    const std::vector<float> filterbank = LuxTtsMelExtractor::htkMelFilterbank(1024, 100, 24000);
    const std::unique_ptr<MelFFTWReference, void (*)(MelFFTWReference*)> fftw(
        melFFTWReferenceCreate(1024, 256, 1024, 100, 0.0f, 1e-7f, window.data(), filterbank.data()),
        melFFTWReferenceDestroy);
    if (!fftw) {
        state.SkipWithError("FFTW cannot plan the length");
        return;
    }
    // Its frame count runs 1 + n / hop: 469 frames from the same 120000 samples.
    const long length = static_cast<long>(promptSamples);
    const long frames = melFFTWReferenceFrameCount(fftw.get(), length);
    for (auto _ : state) {
        float* output = melFFTWReferenceCompute(fftw.get(), promptAudio().data(), length);
        benchmark::DoNotOptimize(output);
        std::free(output);
    }
    state.counters["frames"] = static_cast<double>(frames);
}
BENCHMARK(BM_LuxTtsMelFFTWReference)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
} // namespace sonqua
