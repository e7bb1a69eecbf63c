// The English streaming recognizers' hot paths, beside the FFTW3 + CBLAS reference mel front end on
// the same samples in one run:
//   sonqua_bench --benchmark_filter='NemotronChunk|Unified|StreamingFFTW'
// NemotronChunkStep appends one 1120 ms chunk (17920 samples) and decodes it with stages that cost
// next to nothing (each returns outputs made once; the joint always picks the blank, so 14 encoder
// frames make 14 prediction-network and 14 joint steps): what is left is the chunk's mel features,
// the carried-frame join, the runtime's checks on the full-size caches and the search loop.
// UnifiedMelFeatures is UnifiedMelExtractor::features of one 2080 ms preset window (122880 samples,
// 769 frames, normalised). NemotronStreamingFFTWMel and UnifiedStreamingFFTWMel are the reference on
// 17920 and 122880 samples. Times are µs per chunk or window.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "Platform/ML/ModelBackendRegistry.h"
#include "Sonqua/ASR/Streaming/Nemotron/StreamingNemotronAsrManager.h"
#include "Sonqua/ASR/Streaming/Unified/UnifiedMelExtractor.h"
#include "Sonqua/Audio/AudioMelSpectrogram.h"
#include "bench/Sonqua/MelFFTWReference.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

// Times streaming recognition of a chunk and the mel features of a window, each beside an FFTW
// reference on equally long audio from the same generator. For the chunk, three constant backends
// are registered and a model folder naming them is written once; the manager then loads that
// folder as it would a real one. The reference borrows its window and filterbank from
// AudioMelSpectrogram, which is used for these tables and is not itself timed. Setup is done
// before each timed loop, and the recognizer and extractor are reused across its iterations.
constexpr std::size_t nemotronBenchChunk = 17920;
// With the hop of 160 samples used by the reference below, 122880 / 160 = 768 hops, and one more
// frame makes the 769. The chunk above has 17920 / 160 = 112 hops, while the encoder is declared
// with 121 mel frames.
constexpr std::size_t unifiedBenchWindow = 122880;
const std::vector<std::size_t> nemotronBenchState{2, 1, 640};
// The caches have their full size: this one holds 1,720,320 values, about 6.6 MiB as float32, and
// the next 196,608 values, 0.75 MiB. Whatever the runtime does per value or per byte on them is
// therefore part of the chunk's time.
const std::vector<std::size_t> nemotronBenchChannel{1, 24, 70, 1024};
const std::vector<std::size_t> nemotronBenchTime{1, 24, 1024, 8};

// Answers each prediction from the stored provider and looks at neither the inputs nor the state
// buffers, so the cost of a stage does not depend on what the recognizer feeds it.
class NemotronBenchConstantBackend : public platform::ModelBackend {
public:
    explicit NemotronBenchConstantBackend(DictionaryFeatureProvider outputs) : outputs_(std::move(outputs)) {}
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider&,
                                      const platform::ModelState::Buffers*) override {
        return outputs_;
    }

private:
    DictionaryFeatureProvider outputs_;
};

void nemotronBenchBackend(const std::string& name,
                          std::map<std::string, std::shared_ptr<MultiArray>> arrays) {
    DictionaryFeatureProvider outputs(arrays);
    // The factory owns a copy of the provider and builds a new backend from it on each call, so
    // the caller's map may go out of scope after registration.
    platform::ModelBackendRegistry::add(name, [outputs](const platform::ModelBackendContext&) {
        return std::make_unique<NemotronBenchConstantBackend>(outputs);
    });
}

// The scripted 1120 ms folder, made once for the program.
const tamsel::testing::TemporaryDirectory& nemotronBenchFolder() {
    // Built on first use and never deleted, so the path stays valid for the rest of the process
    // and the backends are registered only once.
    static const auto* directory = [] {
        auto* result = new tamsel::testing::TemporaryDirectory();
        const auto& folder = result->path();
        // One value that is not 0, so that the load-time probe passes.
        auto encoded = MultiArray::make({1, 1024, 14}, MultiArrayDataType::float32);
        encoded->data<float>()[0] = 1;
        auto cacheLen = MultiArray::make({1}, MultiArrayDataType::int32);
        cacheLen->data<std::int32_t>()[0] = 1;
        auto logits = MultiArray::make({1, 1, 1, 1025}, MultiArrayDataType::float32);
        // Index 1024, the last of 1025, is the blank. Putting the highest score there ends each
        // encoder frame after a single joint step; with another index on top, the search loop
        // would emit tokens and the step count would change.
        logits->data<float>()[1024] = 1;
        nemotronBenchBackend(
            "nemotron-bench-encoder",
            {{"encoded", encoded},
             {"cache_channel_out", MultiArray::make(nemotronBenchChannel, MultiArrayDataType::float32)},
             {"cache_time_out", MultiArray::make(nemotronBenchTime, MultiArrayDataType::float32)},
             {"cache_len_out", cacheLen}});
        nemotronBenchBackend("nemotron-bench-decoder",
                             {{"decoder_out", MultiArray::make({1, 640, 1}, MultiArrayDataType::float32)},
                              {"h_out", MultiArray::make(nemotronBenchState, MultiArrayDataType::float32)},
                              {"c_out", MultiArray::make(nemotronBenchState, MultiArrayDataType::float32)}});
        nemotronBenchBackend("nemotron-bench-joint", {{"logits", logits}});
        // The encoder goes into a subfolder of its own, while the decoder and joint lie directly
        // in the folder. Names, shapes and types declared here have to agree with the arrays
        // registered above.
        tamsel::testing::FakeModelBundle()
            .backend("nemotron-bench-encoder")
            .input("mel", MultiArrayDataType::float32, {1, 128, 121})
            .input("mel_length", MultiArrayDataType::int32, {1})
            .input("cache_channel", MultiArrayDataType::float32, nemotronBenchChannel)
            .input("cache_time", MultiArrayDataType::float32, nemotronBenchTime)
            .input("cache_len", MultiArrayDataType::int32, {1})
            .output("encoded", MultiArrayDataType::float32, {1, 1024, 14})
            .output("cache_channel_out", MultiArrayDataType::float32, nemotronBenchChannel)
            .output("cache_time_out", MultiArrayDataType::float32, nemotronBenchTime)
            .output("cache_len_out", MultiArrayDataType::int32, {1})
            .writeCompiled(folder / "encoder", "encoder_int8");
        tamsel::testing::FakeModelBundle()
            .backend("nemotron-bench-decoder")
            .input("token", MultiArrayDataType::int32, {1, 1})
            .input("token_length", MultiArrayDataType::int32, {1})
            .input("h_in", MultiArrayDataType::float32, nemotronBenchState)
            .input("c_in", MultiArrayDataType::float32, nemotronBenchState)
            .output("decoder_out", MultiArrayDataType::float32, {1, 640, 1})
            .output("h_out", MultiArrayDataType::float32, nemotronBenchState)
            .output("c_out", MultiArrayDataType::float32, nemotronBenchState)
            .writeCompiled(folder, "decoder");
        // The joint takes one frame at a time: its encoder input is a single column of the {1,
        // 1024, 14} encoder output, and its decoder input has the shape of decoder_out.
        tamsel::testing::FakeModelBundle()
            .backend("nemotron-bench-joint")
            .input("encoder", MultiArrayDataType::float32, {1, 1024, 1})
            .input("decoder", MultiArrayDataType::float32, {1, 640, 1})
            .output("logits", MultiArrayDataType::float32, {1, 1, 1, 1025})
            .writeCompiled(folder, "joint");
        // One entry is enough for the tokenizer, because a decode that yields only blanks has no
        // ids to turn into text.
        tamsel::testing::writeFile(folder / "tokenizer.json", R"({"1": "\u2581a"})");
        // The metadata is a valid object without keys, so it states no chunk size; the benchmark
        // passes ms1120 to the manager itself.
        tamsel::testing::writeFile(folder / "metadata.json", "{}");
        return result;
    }();
    return *directory;
}

// Makes a sawtooth that climbs from -0.4 to 0.596 in steps of 0.001 and restarts every 997
// samples. It needs no random source, so equal lengths give equal samples to the recognizer and to
// the reference. The period is not a multiple of the 160-sample hop, so neighbouring frames
// differ.
std::vector<float> streamingBenchAudio(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = 0.001f * static_cast<float>(i % 997) - 0.4f;
    }
    return samples;
}

void BM_NemotronChunkStep(benchmark::State& state) {
    StreamingNemotronAsrManager manager(platform::ModelConfiguration{}, NemotronChunkSize::ms1120);
    manager.loadModelsFrom(nemotronBenchFolder().path());
    auto chunk = *platform::AudioPCMBuffer::make(AudioConverter().targetFormat(), nemotronBenchChunk);
    // The buffer is made with room for the chunk; the frame length is what marks these samples as
    // present.
    chunk.setFrameLength(nemotronBenchChunk);
    const auto audio = streamingBenchAudio(nemotronBenchChunk);
    std::copy(audio.begin(), audio.end(), chunk.floatChannelData(0));
    for (auto _ : state) {
        // One append of exactly one chunk per iteration, into a manager that keeps its stream
        // state, so the timing covers a running stream rather than a fresh start.
        manager.appendAudio(chunk);
        manager.processBufferedAudio();
    }
    // Guards the meaning of the result: if a chunk had been held back or split, the time per
    // iteration would no longer be the time of one chunk, so the run is reported as an error.
    if (manager.processedChunks() != static_cast<std::int64_t>(state.iterations())) {
        state.SkipWithError("a chunk did not decode exactly once");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_NemotronChunkStep)->Unit(benchmark::kMicrosecond);

void BM_UnifiedMelFeatures(benchmark::State& state) {
    UnifiedMelExtractor extractor(128, unifiedBenchWindow);
    const auto audio = streamingBenchAudio(unifiedBenchWindow);
    for (auto _ : state) {
        // The extractor is built outside the loop, so its construction is not counted.
        const auto features = extractor.features(audio, unifiedBenchWindow);
        benchmark::DoNotOptimize(features.mel->data<float>());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_UnifiedMelFeatures)->Unit(benchmark::kMicrosecond);

// Shared body of the two reference benchmarks, which differ only in the number of samples. At 16
// kHz the 400-sample window spans 25 ms and the 160-sample hop 10 ms.
void fftwMel(benchmark::State& state, std::size_t samples) {
    AudioMelSpectrogram mel(16000, 128, 512, 160, 400, AudioMelSpectrogram::defaultPreemph, 1, 0x1p-24f,
                            AudioMelSpectrogram::LogFloorMode::additive, false);
    std::vector<float> filterbank;
    // The reference takes the filterbank as one flat array, so the rows are laid end to end: row r
    // starts at r times the row width.
    for (const auto& row : mel.getFilterbank()) {
        filterbank.insert(filterbank.end(), row.begin(), row.end());
    }
    const auto window = mel.getHannWindow();
    // The handle comes from a create function and must go back to its destroy function, which the
    // deleter ensures on the early return as well. The window and filterbank are declared earlier,
    // so they are destroyed after it.
    const std::unique_ptr<MelFFTWReference, void (*)(MelFFTWReference*)> reference(
        melFFTWReferenceCreate(512, 160, 400, 128, AudioMelSpectrogram::defaultPreemph, 0x1p-24f,
                               window.data(), filterbank.data()),
        melFFTWReferenceDestroy);
    if (!reference) {
        state.SkipWithError("FFTW cannot plan the length");
        return;
    }
    const auto audio = streamingBenchAudio(samples);
    for (auto _ : state) {
        float* output =
            melFFTWReferenceCompute(reference.get(), audio.data(), static_cast<long>(audio.size()));
        benchmark::DoNotOptimize(output);
        // Each call returns a newly allocated buffer that the caller owns. It has to be freed
        // inside the loop, or memory would grow with the iteration count, so allocation and
        // release are part of the reference's time.
        std::free(output);
    }
    state.SetItemsProcessed(state.iterations());
}

void BM_NemotronStreamingFFTWMel(benchmark::State& state) {
    fftwMel(state, nemotronBenchChunk);
}
BENCHMARK(BM_NemotronStreamingFFTWMel)->Unit(benchmark::kMicrosecond);

void BM_UnifiedStreamingFFTWMel(benchmark::State& state) {
    fftwMel(state, unifiedBenchWindow);
}
BENCHMARK(BM_UnifiedStreamingFFTWMel)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sonqua
