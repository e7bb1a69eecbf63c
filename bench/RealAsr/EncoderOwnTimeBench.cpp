// The encoder's own time: one prediction of the real Parakeet TDT v3 int8 encoder through our ONNX back end
// on the mel features of the dictation's utterance (about 5 s), of that utterance padded to the 15 s
// window a pass of up to 240,000 samples is given, and of 60 s in one pass; beside the node peer's encoder
// on the same samples. The figures the recognizer's and the dictation path's benchmarks are read against.
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include "Platform/ML/DictionaryFeatureProvider.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "bench/RealAsr/NodePeer.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"

namespace tamsel::bench {
namespace {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

constexpr std::size_t windowSamples = 240000;

enum EncoderAudio : int { utteranceAlone = 0, utterancePadded = 1, sixtySecondsAtOnce = 2 };

// The samples of a case and the file the peer reads them from.
const std::vector<float>& samplesOf(int audio, fs::path* file) {
    static std::vector<std::vector<float>> made(3);
    std::vector<float>& samples = made[static_cast<std::size_t>(audio)];
    if (samples.empty()) {
        samples = audio == sixtySecondsAtOnce ? RealSpeech::paragraphs(RealSpeech::scratch(), 60)
                                              : RealSpeech::utterance(RealSpeech::scratch());
        if (audio == utterancePadded && !samples.empty()) {
            samples.resize(windowSamples, 0.0f);
        }
        RealSpeech::write(samples, RealSpeech::scratch() / ("encoder-" + std::to_string(audio) + ".f32"));
    }
    if (file != nullptr) {
        *file = RealSpeech::scratch() / ("encoder-" + std::to_string(audio) + ".f32");
    }
    return samples;
}

// The encoder's inputs for the samples, made by the recognizer's own preprocessor; `realLength` samples
// of them are speech, the rest padding.
DictionaryFeatureProvider melOf(const sonqua::AsrManager& manager, const std::vector<float>& samples,
                                std::size_t realLength) {
    auto audio = MultiArray::make({1, samples.size()}, MultiArrayDataType::float32);
    std::copy(samples.begin(), samples.end(), audio->data<float>());
    auto length = MultiArray::make({1}, MultiArrayDataType::int32);
    length->data<std::int32_t>()[0] = static_cast<std::int32_t>(realLength);
    return manager.preprocessorModel()->prediction(
        DictionaryFeatureProvider({{"audio_signal", audio}, {"audio_length", length}}));
}

void BM_RealEncoderOwnTime(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const int audio = static_cast<int>(state.range(0));
    const std::vector<float>& samples = samplesOf(audio, nullptr);
    const std::size_t realLength =
        audio == utterancePadded ? samplesOf(utteranceAlone, nullptr).size() : samples.size();
    const auto manager = RealRecognizer::load(*RealRecognizer::folder());
    const DictionaryFeatureProvider mel = melOf(*manager, samples, realLength);
    const auto encoder = manager->encoderModel();
    // The first prediction of a shape pays for the runtime's first allocations.
    benchmark::DoNotOptimize(encoder->prediction(mel));
    for (auto _ : state) {
        benchmark::DoNotOptimize(encoder->prediction(mel));
    }
    state.counters["audio_seconds"] = static_cast<double>(samples.size()) / 16000;
}
BENCHMARK(BM_RealEncoderOwnTime)
    ->ArgName("audio")
    ->Arg(utteranceAlone)
    ->Arg(utterancePadded)
    ->Arg(sixtySecondsAtOnce)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(3);

void BM_OnnxRuntimeNodeEncoder(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    fs::path file;
    samplesOf(static_cast<int>(state.range(0)), &file);
    NodePeer peer(*RealRecognizer::folder(), file, static_cast<int>(state.max_iterations) + 1);
    if (!peer.started() || !peer.next()) {
        state.SkipWithError("onnxruntime-node did not run: run scripts/install-deps");
        return;
    }
    for (auto _ : state) {
        const std::optional<NodePeer::Run> run = peer.next();
        if (!run) {
            state.SkipWithError("onnxruntime-node stopped");
            return;
        }
        state.SetIterationTime(run->encoderSeconds);
    }
}
BENCHMARK(BM_OnnxRuntimeNodeEncoder)
    ->ArgName("audio")
    ->Arg(utteranceAlone)
    ->Arg(utterancePadded)
    ->Arg(sixtySecondsAtOnce)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

} // namespace
} // namespace tamsel::bench
