// One 160 ms window (2560 samples, shift 1280 = 80 ms of audio) through the end-of-utterance
// recognizer's chunk step, beside the mel front end alone on the same samples in one run:
//   sonqua_bench --benchmark_filter='Eou'
// EouChunkStep appends one shift and decodes the window it completes with stages that cost next to
// nothing (each returns outputs made once; the joint always picks the blank, so two prediction-network
// and two joint steps a window): what is left is the window's mel features, input assembly, the
// runtime's checks and the decoder loop. EouComputeFlat is AudioMelSpectrogram.computeFlat of the
// 2560 samples, EouFFTWMel the FFTW3 + CBLAS reference front end on them. Times are µs per window;
// a window of the stream comes every 80 ms.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "Platform/ML/ModelBackendRegistry.h"
#include "Sonqua/ASR/Streaming/Eou/StreamingEouAsrManager.h"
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

// Compares a full streaming step with its mel front end alone and with a reference front end. The
// three model stages are replaced by backends that return fixed outputs: each is registered under
// a name, a bundle on disk refers to that name, and the manager loads the bundles from one
// temporary folder. Registration and bundle writing happen together on the first request for the
// folder, so loading from it finds both in place. The two front-end benchmarks draw on one mel
// configuration, and the reference takes its window and filter bank from it.
constexpr std::size_t eouBenchWindow = 2560;
// Half a window, so consecutive windows share 1280 samples and each new shift completes one more.
constexpr std::size_t eouBenchShift = 1280;
// These shapes are used both for the arrays the backends return and for the bundles' declared
// inputs and outputs. Sharing the constants keeps the two in agreement.
const std::vector<std::size_t> eouBenchState{1, 1, 640};
const std::vector<std::size_t> eouBenchChannel{17, 1, 70, 512};
const std::vector<std::size_t> eouBenchTime{17, 1, 512, 8};
const std::vector<std::size_t> eouBenchPreCache{1, 128, 16};

// Ignores its inputs and state and returns the stored outputs, so a prediction costs little more
// than handing back the provider. Results therefore do not depend on the audio.
class EouBenchConstantBackend : public platform::ModelBackend {
public:
    explicit EouBenchConstantBackend(DictionaryFeatureProvider outputs) : outputs_(std::move(outputs)) {}
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider&,
                                      const platform::ModelState::Buffers*) override {
        return outputs_;
    }

private:
    DictionaryFeatureProvider outputs_;
};

void eouBenchBackend(const std::string& name, std::map<std::string, std::shared_ptr<MultiArray>> arrays) {
    DictionaryFeatureProvider outputs(arrays);
    // The factory captures the outputs by value, since it runs later, when a model is loaded,
    // after this function's locals are gone.
    platform::ModelBackendRegistry::add(name, [outputs](const platform::ModelBackendContext&) {
        return std::make_unique<EouBenchConstantBackend>(outputs);
    });
}

// The scripted folder, made once for the program.
const tamsel::testing::TemporaryDirectory& eouBenchFolder() {
    // The static runs this setup once, so the backend names are registered a single time however
    // often the folder is requested.
    static const auto* directory = [] {
        auto* result = new tamsel::testing::TemporaryDirectory();
        const auto& folder = result->path();
        auto tokenId = MultiArray::make({1}, MultiArrayDataType::int32);
        // 1026 is the blank here. With this answer at every joint step no token is emitted, and
        // the decoder loop just moves to the next encoder frame.
        tokenId->data<std::int32_t>()[0] = 1026;
        // The last dimension of encoded_output is 2: two encoder frames a window, hence two joint
        // steps. Each "new_" output has the shape of the input it replaces, so one window's caches
        // fit the next.
        eouBenchBackend(
            "eou-bench-encoder",
            {{"encoded_output", MultiArray::make({1, 512, 2}, MultiArrayDataType::float32)},
             {"new_pre_cache", MultiArray::make(eouBenchPreCache, MultiArrayDataType::float32)},
             {"new_cache_last_channel", MultiArray::make(eouBenchChannel, MultiArrayDataType::float32)},
             {"new_cache_last_time", MultiArray::make(eouBenchTime, MultiArrayDataType::float32)},
             {"new_cache_last_channel_len", MultiArray::make({1}, MultiArrayDataType::int32)}});
        eouBenchBackend("eou-bench-decoder",
                        {{"decoder", MultiArray::make({1, 640, 1}, MultiArrayDataType::float32)},
                         {"h_out", MultiArray::make(eouBenchState, MultiArrayDataType::float32)},
                         {"c_out", MultiArray::make(eouBenchState, MultiArrayDataType::float32)}});
        eouBenchBackend("eou-bench-joint", {{"token_id", tokenId}});
        // The backend name must equal the one registered above. The 17 in audio_signal is the
        // frame count of a window: 2560 samples at a hop of 160 make 16 hops, plus one frame.
        tamsel::testing::FakeModelBundle()
            .backend("eou-bench-encoder")
            .input("audio_signal", MultiArrayDataType::float32, {1, 128, 17})
            .input("audio_length", MultiArrayDataType::int32, {1})
            .input("pre_cache", MultiArrayDataType::float32, eouBenchPreCache)
            .input("cache_last_channel", MultiArrayDataType::float32, eouBenchChannel)
            .input("cache_last_time", MultiArrayDataType::float32, eouBenchTime)
            .input("cache_last_channel_len", MultiArrayDataType::int32, {1})
            .output("encoded_output", MultiArrayDataType::float32, {1, 512, 2})
            .output("new_pre_cache", MultiArrayDataType::float32, eouBenchPreCache)
            .output("new_cache_last_channel", MultiArrayDataType::float32, eouBenchChannel)
            .output("new_cache_last_time", MultiArrayDataType::float32, eouBenchTime)
            .output("new_cache_last_channel_len", MultiArrayDataType::int32, {1})
            .writeCompiled(folder, "streaming_encoder");
        // h_out and c_out repeat the shapes of h_in and c_in, so the recurrent state can be fed
        // back.
        tamsel::testing::FakeModelBundle()
            .backend("eou-bench-decoder")
            .input("targets", MultiArrayDataType::int32, {1, 1})
            .input("target_length", MultiArrayDataType::int32, {1})
            .input("h_in", MultiArrayDataType::float32, eouBenchState)
            .input("c_in", MultiArrayDataType::float32, eouBenchState)
            .output("decoder", MultiArrayDataType::float32, {1, 640, 1})
            .output("h_out", MultiArrayDataType::float32, eouBenchState)
            .output("c_out", MultiArrayDataType::float32, eouBenchState)
            .writeCompiled(folder, "decoder");
        // Takes a single frame from each side: 512 encoder values and 640 decoder values, matching
        // the channel sizes declared by the other two bundles.
        tamsel::testing::FakeModelBundle()
            .backend("eou-bench-joint")
            .input("encoder_step", MultiArrayDataType::float32, {1, 512, 1})
            .input("decoder_step", MultiArrayDataType::float32, {1, 640, 1})
            .output("token_id", MultiArrayDataType::int32, {1})
            .writeCompiled(folder, "joint_decision");
        // One entry is enough, because the joint never answers with id 1.
        tamsel::testing::writeFile(folder / "vocab.json", R"({"1": "\u2581a"})");
        return result;
    }();
    return *directory;
}

// A sawtooth from -0.4 to 0.596 that restarts every 997 samples: index 996 gives 0.596 and index
// 997 gives -0.4 again. The period is not a multiple of the 160-sample hop, so neighbouring frames
// see different parts of the ramp.
std::vector<float> eouBenchAudio(std::size_t count) {
    std::vector<float> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = 0.001f * static_cast<float>(i % 997) - 0.4f;
    }
    return samples;
}

// Sample rate, band count, FFT length, hop and window length have to stay equal to the literals
// passed to the FFTW reference, or the two would no longer do comparable work. The floor 2^-24 is
// added before the logarithm, so silence gives about -16.6 instead of minus infinity.
AudioMelSpectrogram eouBenchMel() {
    return {16000, 128,      512,
            160,   400,      AudioMelSpectrogram::defaultPreemph,
            1,     0x1p-24f, AudioMelSpectrogram::LogFloorMode::additive,
            false};
}

void BM_EouChunkStep(benchmark::State& state) {
    StreamingEouAsrManager manager({}, StreamingChunkSize::ms160);
    // Loading stays outside the loop, so only the streaming step is timed.
    manager.loadModelsFrom(eouBenchFolder().path());
    auto shift = *platform::AudioPCMBuffer::make(AudioConverter().targetFormat(), eouBenchShift);
    // Marks all 1280 samples as valid, so that appending the buffer delivers a whole shift.
    shift.setFrameLength(eouBenchShift);
    const auto audio = eouBenchAudio(eouBenchShift);
    std::copy(audio.begin(), audio.end(), shift.floatChannelData(0));
    // The first shift waits for the second to make a window; from then on each completes one.
    manager.appendAudio(shift);
    for (auto _ : state) {
        manager.appendAudio(shift);
        manager.processBufferedAudio();
    }
    // Time per iteration equals time per window only if this holds. With 1000 iterations, 1001
    // shifts go in, counting the one before the loop, and exactly 1000 windows must come out.
    if (manager.processedChunks() != static_cast<std::int64_t>(state.iterations())) {
        state.SkipWithError("a shift did not decode exactly one window");
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EouChunkStep)->Unit(benchmark::kMicrosecond);

void BM_EouComputeFlat(benchmark::State& state) {
    auto mel = eouBenchMel();
    const auto audio = eouBenchAudio(eouBenchWindow);
    for (auto _ : state) {
        const auto result = mel.computeFlat(audio, 0);
        benchmark::DoNotOptimize(result.mel.data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EouComputeFlat)->Unit(benchmark::kMicrosecond);

void BM_EouFFTWMel(benchmark::State& state) {
    auto mel = eouBenchMel();
    std::vector<float> filterbank;
    // Lays the bands out one after another, because the reference takes the filter bank as a plain
    // float pointer.
    for (const auto& row : mel.getFilterbank()) {
        filterbank.insert(filterbank.end(), row.begin(), row.end());
    }
    // Declared before the reference, as the filter bank is, so both buffers outlive the object
    // that was given their pointers.
    const auto window = mel.getHannWindow();
    const std::unique_ptr<MelFFTWReference, void (*)(MelFFTWReference*)> reference(
        melFFTWReferenceCreate(512, 160, 400, 128, AudioMelSpectrogram::defaultPreemph, 0x1p-24f,
                               window.data(), filterbank.data()),
        melFFTWReferenceDestroy);
    // Checked before the loop because the compute call needs a created reference.
    if (!reference) {
        state.SkipWithError("FFTW cannot plan the length");
        return;
    }
    const auto audio = eouBenchAudio(eouBenchWindow);
    for (auto _ : state) {
        // The caller owns the returned buffer and releases it with std::free in every pass.
        // Without that, memory would grow with the iteration count; the release is part of the
        // measured time.
        float* output =
            melFFTWReferenceCompute(reference.get(), audio.data(), static_cast<long>(audio.size()));
        benchmark::DoNotOptimize(output);
        std::free(output);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EouFFTWMel)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace sonqua
