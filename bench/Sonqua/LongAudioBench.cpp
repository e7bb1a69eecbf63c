// The long-audio path on ten minutes of synthetic speech with models that cost next to nothing, so what
// is measured is the path itself: planning, reading windows, the worker pool, the greedy decoding loop
// around the model calls, merging and seam repair. Run one benchmark per process for a clean peak:
//   sonqua_bench --benchmark_filter='BM_LongAudioTenMinutes/workers:1'
// Also the window planning of one hour of audio.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Foundation/UUID.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Platform/ML/ModelManifest.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/ASR/LongAudio/ChunkProcessor.h"
#include "Sonqua/ASR/Manager/AsrManager.h"
#include "Sonqua/Audio/ArrayAudioSampleSource.h"
#include "Sonqua/Audio/DiskBackedAudioSampleSource.h"

namespace sonqua {
namespace {

namespace fs = std::filesystem;
using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;
using Shape = std::vector<std::size_t>;

constexpr std::int64_t frame = 1280;
constexpr int blank = 8192;
constexpr std::size_t hidden = 1024;
constexpr std::size_t projection = 640;

// The token a frame carries sits in its first sample (0 for none), so the planning sees speech
// where there are tokens and silence between them.
std::vector<float> syntheticSpeech(std::int64_t seconds) {
    std::vector<float> samples(static_cast<std::size_t>(seconds * 16000), 0.0f);
    // Ten minutes make 9,600,000 samples, or 7,500 frames. The first sentence puts codes 1 to 12
    // at frames 5, 8 and so on to 38, and the next begins at frame 53.
    const std::int64_t frames = seconds * 16000 / frame;
    // Sentences of twelve pieces, one every three frames, then a pause of twelve frames.
    for (std::int64_t f = 5, piece = 0; f < frames - 13; f += piece % 12 == 11 ? 15 : 3, ++piece)
        samples[static_cast<std::size_t>(f * frame)] = static_cast<float>(1 + piece % 12);
    return samples;
}

// Writes only element 0, whatever the shape; the backends here read no other element of the arrays
// it makes.
std::shared_ptr<MultiArray> scalar(MultiArrayDataType type, double value, Shape shape = {1, 1, 1}) {
    auto array = MultiArray::make(std::move(shape), type);
    array->setNumber(0, value);
    return array;
}

// "mel" [1, 1, frames]: each frame's token code.
class Preprocessor : public platform::ModelBackend {
public:
    // Works only for windows that start on a multiple of 1,280 samples: from any other start the
    // samples it looks at would miss the codes and the window would seem silent.
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto audio = inputs.multiArray("audio_signal");
        const auto length = static_cast<std::int64_t>(inputs.multiArray("audio_length")->number(0));
        // Rounds up, so a partial last frame still counts: 240,000 samples are 187.5 frames and
        // give 188.
        const std::size_t frames = (audio->shape()[1] + frame - 1) / frame;
        auto mel = MultiArray::make({1, 1, frames}, MultiArrayDataType::float32);
        const float* samples = audio->data<float>();
        // The stride is applied because the caller's array need not be packed; the fresh mel array
        // is written as packed.
        for (std::size_t f = 0; f < frames; ++f)
            mel->data<float>()[f] = samples[f * frame * audio->strides()[1]];
        DictionaryFeatureProvider outputs;
        outputs.set("mel", FeatureValue(mel));
        // The length comes from audio_length and not from the array's width, so padding behind the
        // real audio is not reported as frames.
        outputs.set("mel_length", FeatureValue(scalar(MultiArrayDataType::int32,
                                                      double((length + frame - 1) / frame), {1})));
        return outputs;
    }
};

// "encoder" [1, 1024, frames]: the frame's code in the first hidden unit, and in the second how many
// tokens the window holds before the frame.
class Encoder : public platform::ModelBackend {
public:
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto mel = inputs.multiArray("mel");
        const std::size_t frames = mel->shape()[2];
        // Indexed as packed rows of one hidden unit each: data[f] is unit 0 and data[frames + f]
        // is unit 1. The remaining units are left as make() returns them, since Joint reads just
        // these two.
        auto encoder = MultiArray::make({1, hidden, frames}, MultiArrayDataType::float32);
        float* data = encoder->data<float>();
        float before = 0;
        for (std::size_t f = 0; f < frames; ++f) {
            const float code = mel->data<float>()[f * mel->strides()[2]];
            data[f] = code;
            data[frames + f] = before;
            // Added after the row is written, so a frame's own token is not in its count: codes 0,
            // 3, 0, 4 give counts 0, 0, 1, 1.
            before += code > 0 ? 1 : 0;
        }
        DictionaryFeatureProvider outputs;
        outputs.set("encoder", FeatureValue(encoder));
        outputs.set("encoder_length", FeatureValue(inputs.multiArray("mel_length")));
        return outputs;
    }
};

// Counts the tokens it has been fed, in its state and its projection.
class Decoder : public platform::ModelBackend {
public:
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const int target = inputs.multiArray("targets")->data<std::int32_t>()[0];
        // A blank target leaves the count alone, so priming the decoder with blank does not shift
        // it. The state must start at zero for each window, as the encoder's counts do; starting
        // at 2 would make Joint skip the window's first two tokens.
        const double count = inputs.multiArray("h_in")->number(0) + (target == blank ? 0 : 1);
        auto state = MultiArray::make({2, 1, projection}, MultiArrayDataType::float32);
        state->setNumber(0, count);
        DictionaryFeatureProvider outputs;
        outputs.set("decoder", FeatureValue(scalar(MultiArrayDataType::float32, count, {1, projection, 1})));
        outputs.set("h_out", FeatureValue(state));
        // Supplied because the model's description declares it; the count lives in h_out alone.
        outputs.set("c_out", FeatureValue(MultiArray::make({2, 1, projection}, MultiArrayDataType::float32)));
        return outputs;
    }
};

// The frame's token until it has been emitted, then blank; either advances one frame.
class Joint : public platform::ModelBackend {
public:
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider& inputs,
                                      const platform::ModelState::Buffers*) override {
        const auto step = inputs.multiArray("encoder_step");
        const float code = step->data<float>()[0];
        const float before = step->data<float>()[step->strides()[1]];
        const double fed = inputs.multiArray("decoder_step")->number(0);
        // With code 4, one token before it and one fed, the token is emitted; once it has been fed
        // back the count is 2, so asking again about the same frame gives blank. The exact
        // comparison holds because both sides are small whole numbers. If a token were never fed
        // back, the count would stay behind and the rest of the window would be blank.
        const bool emits = code > 0 && fed == before;
        DictionaryFeatureProvider outputs;
        outputs.set("token_id", FeatureValue(scalar(MultiArrayDataType::int32, emits ? code : blank)));
        outputs.set("token_prob", FeatureValue(scalar(MultiArrayDataType::float32, 0.9)));
        outputs.set("duration", FeatureValue(scalar(MultiArrayDataType::int32, 1)));
        return outputs;
    }
};

platform::FeatureDescription feature(std::string name, MultiArrayDataType type, Shape shape) {
    platform::FeatureDescription description;
    description.name = name;
    description.multiArrayConstraint = platform::MultiArrayConstraint{std::move(shape), type, {}};
    return description;
}

// Registers the backend, writes a bundle that names it, and loads that bundle through the ordinary
// Model::load. The registry keeps the first backend added under a name, so each Backend type needs
// a name of its own.
template <class Backend>
std::shared_ptr<platform::Model> makeModel(const fs::path& folder, const std::string& name,
                                           std::vector<platform::FeatureDescription> inputs,
                                           std::vector<platform::FeatureDescription> outputs) {
    const std::string backend = "long-audio-bench-" + name;
    if (!platform::ModelBackendRegistry::contains(backend))
        platform::ModelBackendRegistry::add(
            backend, [](const platform::ModelBackendContext&) { return std::make_unique<Backend>(); });
    platform::ModelManifest manifest;
    manifest.backend = backend;
    for (auto& input : inputs)
        manifest.description.inputDescriptionsByName.emplace(input.name, input);
    for (auto& output : outputs)
        manifest.description.outputDescriptionsByName.emplace(output.name, output);
    const fs::path bundle = folder / (name + ".mlmodelc");
    manifest.writeBundle(bundle);
    return platform::Model::load(bundle);
}

// A temporary folder of the bench's own, removed at exit.
struct ScratchFolder {
    // The random part keeps processes running at the same time out of each other's folders.
    fs::path path =
        fs::temp_directory_path() / ("sonqua-long-audio-bench-" + platform::UUID::random().uuidString());
    ScratchFolder() { fs::create_directories(path); }
    ~ScratchFolder() {
        // The error_code overload reports a failed removal instead of throwing, which would end
        // the program from a destructor.
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
};

// The declared shapes must agree with what the backends read and return. A 0 stands where the
// length varies with the window.
AsrModels zeroCostModels(const fs::path& folder) {
    const auto f32 = MultiArrayDataType::float32;
    const auto i32 = MultiArrayDataType::int32;
    AsrModels models;
    models.preprocessor = makeModel<Preprocessor>(
        folder, "Preprocessor", {feature("audio_signal", f32, {1, 0}), feature("audio_length", i32, {1})},
        {feature("mel", f32, {1, 1, 0}), feature("mel_length", i32, {1})});
    models.encoder = makeModel<Encoder>(
        folder, "Encoder", {feature("mel", f32, {1, 1, 0}), feature("mel_length", i32, {1})},
        {feature("encoder", f32, {1, hidden, 0}), feature("encoder_length", i32, {1})});
    models.decoder = makeModel<Decoder>(
        folder, "Decoder",
        {feature("targets", i32, {1, 1}), feature("target_length", i32, {1}),
         feature("h_in", f32, {2, 1, projection}), feature("c_in", f32, {2, 1, projection})},
        {feature("decoder", f32, {1, projection, 1}), feature("h_out", f32, {2, 1, projection}),
         feature("c_out", f32, {2, 1, projection})});
    models.joint = makeModel<Joint>(
        folder, "JointDecisionv3",
        {feature("encoder_step", f32, {1, hidden, 1}), feature("decoder_step", f32, {1, projection, 1})},
        {feature("token_id", i32, {1, 1, 1}), feature("token_prob", f32, {1, 1, 1}),
         feature("duration", i32, {1, 1, 1})});
    // The ids are exactly the codes syntheticSpeech writes, 1 to 12. The leading U+2581 is
    // SentencePiece's mark for the start of a word.
    for (int id = 1; id <= 12; ++id)
        models.vocabulary[id] = "\u2581w" + std::to_string(id);
    models.version = AsrModelVersion::ultra;
    return models;
}

// The first two fields of statm are the total and the resident size in pages, taken here as 4,096
// bytes each: 25,600 resident pages are 100 MiB. If the file cannot be read the result is 0.
std::int64_t residentBytes() {
    std::ifstream statm("/proc/self/statm");
    std::int64_t pages = 0;
    std::int64_t resident = 0;
    statm >> pages >> resident;
    return resident * 4096;
}

// The highest resident size seen while it lives, sampled every millisecond.
class ResidentPeak {
public:
    ResidentPeak()
        : sampler_([this](std::stop_token stop) {
              while (!stop.stop_requested()) {
                  // Separate load and store are enough, because this thread is the only writer.
                  peak_.store(std::max(peak_.load(), residentBytes()));
                  std::this_thread::sleep_for(std::chrono::milliseconds(1));
              }
          }) {}
    // Takes a fresh reading as well, so growth since the last sample is not missed.
    std::int64_t peak() const { return std::max(peak_.load(), residentBytes()); }

private:
    // Must stay declared before sampler_: it is then initialised before the thread starts, and the
    // jthread is stopped and joined before it is destroyed.
    std::atomic<std::int64_t> peak_{residentBytes()};
    std::jthread sampler_;
};

void BM_LongAudioTenMinutes(benchmark::State& state) {
    // The library calls this function repeatedly, so folder and models are built once. As scratch
    // is constructed first it is destroyed last, after the models loaded from it.
    static ScratchFolder scratch;
    static const AsrModels models = zeroCostModels(scratch.path);
    // The recording as the real path holds it: a memory-mapped file of samples.
    const fs::path file = scratch.path / "speech.raw";
    {
        // The block releases this 38.4 MB copy before the memory baseline is taken.
        const std::vector<float> samples = syntheticSpeech(600);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before it is mapped.
        std::ofstream(file, std::ios::binary)
            .write(reinterpret_cast<const char*>(samples.data()),
                   static_cast<std::streamsize>(samples.size() * 4));
    }
    const auto source =
        std::make_shared<DiskBackedAudioSampleSource>(DiskBackedAudioSampleSource::mapFile(file));
    const ChunkProcessor processor(source);

    ASRConfig config;
    config.parallelChunkConcurrency = state.range(0);
    AsrManager manager(config, models);
    // Taken after the models, source and manager exist, so they belong to the baseline and not to
    // the growth.
    const std::int64_t before = residentBytes();
    std::size_t tokens = 0;
    std::int64_t peak = before;
    for (auto _ : state) {
        ResidentPeak resident;
        const ASRResult result = processor.process(manager, platform::SystemClock::shared()->now());
        // The recording holds 1,872 tokens (156 sentences of 12), a figure to hold the counter
        // against when changing merging or seam repair.
        tokens = result.tokenTimings->size();
        peak = std::max(peak, resident.peak());
    }
    state.counters["tokens"] = static_cast<double>(tokens);
    // Resident growth during the runs; the mapped recording's pages count in it once they are read.
    state.counters["peakExtraMB"] = static_cast<double>(peak - before) / (1 << 20);
    state.counters["mappedMB"] = static_cast<double>(source->mappedData().size()) / (1 << 20);
    // Seconds of audio handled per second of wall time: one run of 0.5 s gives 1,200.
    state.counters["audioSecondsPerSecond"] =
        benchmark::Counter(600.0, benchmark::Counter::kIsIterationInvariantRate);
    source->cleanup();
}
// Wall time is used because the library's default CPU time covers the calling thread only and
// would leave out the work of other threads.
BENCHMARK(BM_LongAudioTenMinutes)
    ->ArgName("workers")
    ->Arg(1)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

void BM_WindowPlanningOneHour(benchmark::State& state) {
    const ChunkProcessor processor(std::make_shared<ArrayAudioSampleSource>(syntheticSpeech(3600)));
    // The layout is worked out once, outside the timed loop.
    const ChunkProcessor::ChunkLayout layout = processor.chunkLayout(false, AsrModelVersion::ultra);
    std::size_t windows = 0;
    for (auto _ : state) {
        const auto starts = processor.silenceAlignedChunkStarts(layout.chunkSamples, layout.strideSamples,
                                                                state.range(0) != 0);
        // Timed together with the chunk starts, so the figure covers both scans of the hour's
        // 57,600,000 samples.
        benchmark::DoNotOptimize(processor.speechEndSamples());
        windows = starts.size();
    }
    state.counters["windows"] = static_cast<double>(windows);
}
BENCHMARK(BM_WindowPlanningOneHour)->ArgName("warmup")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
