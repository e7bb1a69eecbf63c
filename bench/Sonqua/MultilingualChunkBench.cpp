// The multilingual streaming recognizer's chunk processing and blank-rescue span tracking, each beside
// its floor in one run:
//   sonqua_bench --benchmark_filter='MultilingualChunk|MultilingualRescue'
// ProcessChunk runs decodeChunk on chunks of 14 encoder frames (17,920 samples) through stages that
// cost next to nothing (each hands back arrays made once): the Nemotron mel front end, the encoder
// call with the stream's caches, then every frame through the greedy loop (one fused step per frame)
// or the speculative windows (a prediction network call and a batched joint call per 8 frames); every
// frame picks the blank. DecodeOnly runs the same two decoders on one chunk's encoder output. The
// "calls" counter is the model predictions per chunk. The audio is faint noise, below the rescue
// threshold, so that span tracking costs its RMS per window and no second pass runs.
// RescueSpanTrackingHour follows loud spans over an hour of audio (1.2 s loud, 0.8 s quiet, again
// and again) in chunks of 14 windows, with no models, so that each closed span is counted and its
// second pass skipped; RescueCblasSnrm2Hour computes the same 45,000 window RMS values with OpenBLAS
// cblas_snrm2 and compares each with the threshold. Both count windows as items.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cblas.h>
#include <cmath>
#include <map>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/ScopedEnvironment.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using platform::DictionaryFeatureProvider;
using platform::MultiArray;
using platform::MultiArrayDataType;

// Token ids run from 0 to 13,086. The blank takes the next index, 13,087, so a row of scores is
// one wider than this.
constexpr std::size_t chunkBenchVocabulary = 13087;
constexpr std::size_t chunkBenchEncoderDim = 1024;
constexpr std::size_t chunkBenchHidden = 640;
constexpr std::size_t chunkBenchFrames = 14;
constexpr std::size_t chunkBenchWindowRows = 8;
constexpr std::size_t chunkBenchWindow = 1280;

// One count for the backends of all stages. It is never reset: a benchmark reads it before its
// loop and takes the difference, so repeated runs in one process do not disturb each other.
std::atomic<std::int64_t> chunkBenchPredictions{0};

// Outputs made once; every prediction hands back the same arrays and is counted.
class ChunkBenchConstantBackend : public platform::ModelBackend {
public:
    explicit ChunkBenchConstantBackend(DictionaryFeatureProvider outputs) : outputs_(std::move(outputs)) {}
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider&,
                                      const platform::ModelState::Buffers*) override {
        // Relaxed order is enough, because the counter guards no other data. The inputs are
        // ignored, so whatever state the decoder feeds back, the scores stay the same from frame
        // to frame.
        chunkBenchPredictions.fetch_add(1, std::memory_order_relaxed);
        return outputs_;
    }

private:
    DictionaryFeatureProvider outputs_;
};

std::shared_ptr<MultiArray> chunkBenchArray(std::vector<std::size_t> shape, float fill = 0.0f) {
    auto array = MultiArray::make(std::move(shape), MultiArrayDataType::float32);
    std::fill(array->data<float>(), array->data<float>() + array->count(), fill);
    return array;
}

// Random scores in each of `rows` rows of V + 1, the blank far ahead.
std::shared_ptr<MultiArray> chunkBenchLogits(std::size_t rows) {
    auto logits = chunkBenchArray({1, rows, 1, chunkBenchVocabulary + 1});
    // The fixed seed gives the same scores in every run.
    std::mt19937 random(5);
    std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
    float* values = logits->data<float>();
    for (std::size_t row = 0; row < rows; ++row) {
        for (std::size_t i = 0; i < chunkBenchVocabulary; ++i) {
            // Rows lie one after another, each V + 1 wide: row 1 starts at 13,088 and its blank is
            // at 26,175.
            values[row * (chunkBenchVocabulary + 1) + i] = spread(random);
        }
        // The other scores stay within 4 of zero, so 20 wins in every row. A winning blank emits
        // no token, which keeps the decoding work per chunk constant.
        values[row * (chunkBenchVocabulary + 1) + chunkBenchVocabulary] = 20.0f;
    }
    return logits;
}

// Makes one fake model in two halves: a backend registered under a name of its own, and a bundle
// in the folder that names this backend and declares the inputs and outputs. Both must exist
// before the model is loaded from the folder.
void chunkBenchStage(const std::filesystem::path& folder, const std::string& name,
                     std::map<std::string, std::shared_ptr<MultiArray>> outputs,
                     std::vector<std::pair<std::string, std::vector<std::size_t>>> inputs) {
    const std::string backend = "multilingual-chunk-bench-" + name;
    // Copied, not moved, because the map is read again below for the declared output types and
    // shapes.
    DictionaryFeatureProvider provider(outputs);
    // The factory captures the provider by value, since the registry keeps it after this function
    // has returned.
    platform::ModelBackendRegistry::add(backend, [provider](const platform::ModelBackendContext&) {
        return std::make_unique<ChunkBenchConstantBackend>(provider);
    });
    tamsel::testing::FakeModelBundle bundle;
    bundle.backend(backend);
    for (auto& [input, shape] : inputs) {
        // The type of an input follows from its name alone: these five are int32, any other is
        // float32. A new integer input has to be added here, whereas outputs take their type from
        // their array.
        const bool integral = input == "token" || input == "token_length" || input == "mel_length" ||
                              input == "cache_len" || input == "prompt_id";
        bundle.input(input, integral ? MultiArrayDataType::int32 : MultiArrayDataType::float32, shape);
    }
    for (const auto& [output, array] : outputs) {
        bundle.output(output, array->dataType(), array->shape());
    }
    bundle.writeCompiled(folder, name);
}

struct ChunkBenchSet {
    tamsel::testing::TemporaryDirectory directory;
    SharedNemotronMultilingualModels shared;
};

// Built on the first call and kept until the process ends. The benchmarks call it ahead of their
// timed loops, so writing and loading the models is not measured.
ChunkBenchSet& chunkBenchSet() {
    static ChunkBenchSet* set = [] {
        auto* result = new ChunkBenchSet();
        const auto& folder = result->directory.path();
        // Builds {"0":"t0","1":"t1", ...} up to id 13,086. Only the first entry goes without a
        // leading comma, and the blank has no entry.
        std::string vocabulary = "{";
        for (std::size_t id = 0; id < chunkBenchVocabulary; ++id) {
            vocabulary +=
                (id == 0 ? "\"" : ",\"") + std::to_string(id) + "\":\"t" + std::to_string(id) + "\"";
        }
        tamsel::testing::writeFile(folder / "tokenizer.json", vocabulary + "}");
        const std::vector<std::size_t> stateShape{2, 1, chunkBenchHidden};
        // The caches are tiny, 24 and 16 floats, so that carrying them from chunk to chunk costs
        // next to nothing.
        const std::vector<std::size_t> channelShape{1, 2, 3, 4};
        const std::vector<std::size_t> timeShape{1, 2, 4, 2};
        // Made by hand because chunkBenchArray makes float32 arrays only.
        auto cacheLength = MultiArray::make({1}, MultiArrayDataType::int32);
        cacheLength->setNumber(0, 2);
        // The encoder gives its 14 frames twice: as 1,024 values with the frame axis last, the
        // width the fused step takes, and as 640 values with the frame axis second, the width the
        // batched joint takes.
        chunkBenchStage(folder, "encoder",
                        {{"encoded", chunkBenchArray({1, chunkBenchEncoderDim, chunkBenchFrames}, 0.01f)},
                         {"encoder_proj", chunkBenchArray({1, chunkBenchFrames, 640}, 0.01f)},
                         {"cache_channel_out", chunkBenchArray(channelShape)},
                         {"cache_time_out", chunkBenchArray(timeShape)},
                         {"cache_len_out", cacheLength}},
                        {{"mel", {1, 128, 121}},
                         {"mel_length", {1}},
                         {"cache_len", {1}},
                         {"prompt_id", {1}},
                         {"cache_channel", channelShape},
                         {"cache_time", timeShape}});
        const std::vector<std::pair<std::string, std::vector<std::size_t>>> step{
            {"token", {1, 1}}, {"token_length", {1}}, {"h_in", stateShape}, {"c_in", stateShape}};
        // The fused step takes the prediction network's inputs and one encoder frame besides.
        auto fusedInputs = step;
        fusedInputs.push_back({"encoder", {1, chunkBenchEncoderDim, 1}});
        chunkBenchStage(folder, "decoder_joint",
                        {{"logits", chunkBenchLogits(1)},
                         {"h_out", chunkBenchArray(stateShape)},
                         {"c_out", chunkBenchArray(stateShape)}},
                        fusedInputs);
        chunkBenchStage(folder, "decoder",
                        {{"decoder_out", chunkBenchArray({1, chunkBenchHidden, 1}, 0.01f)},
                         {"h_out", chunkBenchArray(stateShape)},
                         {"c_out", chunkBenchArray(stateShape)}},
                        step);
        // One decoder output is scored against 8 encoder frames at once. That holds while blanks
        // win, since a blank leaves the prediction network's state unchanged.
        chunkBenchStage(
            folder, "joint_noencproj_batched", {{"logits", chunkBenchLogits(chunkBenchWindowRows)}},
            {{"encoder_proj", {1, chunkBenchWindowRows, 640}}, {"decoder", {1, chunkBenchHidden, 1}}});
        auto& shared = result->shared;
        shared.encoder = platform::Model::load(folder / "encoder.mlmodelc");
        shared.decoderJoint = platform::Model::load(folder / "decoder_joint.mlmodelc");
        shared.decoder = platform::Model::load(folder / "decoder.mlmodelc");
        shared.jointNoEncProjBatched = platform::Model::load(folder / "joint_noencproj_batched.mlmodelc");
        // These repeat channelShape and timeShape, which the encoder bundle declares for its cache
        // inputs, and must change together with them.
        shared.config.cacheChannelShape = {1, 2, 3, 4};
        shared.config.cacheTimeShape = {1, 2, 4, 2};
        shared.tokenizer = NemotronMultilingualTokenizer::load(folder / "tokenizer.json", {});
        return result;
    }();
    return *set;
}

// Exactly one chunk, 14 × 1,280 samples. Uniform noise within ±0.001 has an RMS of about 0.0006.
std::vector<float> chunkBenchFaintNoise() {
    std::vector<float> samples(chunkBenchFrames * chunkBenchWindow);
    std::mt19937 random(3);
    std::uniform_real_distribution<float> spread(-0.001f, 0.001f);
    for (auto& sample : samples) {
        sample = spread(random);
    }
    return samples;
}

// Arg 0: greedy, 1: speculative.
void chunkBenchMode(benchmark::State& state, tamsel::testing::ScopedEnvironment& environment) {
    const bool speculative = state.range(0) == 1;
    // Greedy sets the variable too, so that a value inherited from the shell cannot choose the
    // mode. The caller owns the environment object, which keeps it alive through the whole run,
    // and calls this before it makes its manager.
    environment.set("SONQUA_ENABLE_SMART_SPECULATIVE", speculative ? "1" : "false");
    state.SetLabel(speculative ? "speculative" : "greedy");
}

void chunkBenchCounters(benchmark::State& state, std::int64_t predictionsBefore) {
    // The mean over the run: 1,500 predictions in 100 iterations would give 15 calls. Items are
    // encoder frames, 14 per iteration.
    const double calls = static_cast<double>(chunkBenchPredictions.load() - predictionsBefore) /
                         static_cast<double>(state.iterations());
    state.counters["calls"] = calls;
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(chunkBenchFrames));
}

void BM_MultilingualChunkProcessChunk(benchmark::State& state) {
    tamsel::testing::ScopedEnvironment environment;
    chunkBenchMode(state, environment);
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadFromShared(chunkBenchSet().shared);
    const auto chunk = chunkBenchFaintNoise();
    // Read after loading, so that any prediction made while loading stays out of the count.
    const std::int64_t before = chunkBenchPredictions.load();
    for (auto _ : state) {
        // The manager is not reset between iterations, so each chunk continues the same stream.
        manager.decodeChunk(chunk, std::nullopt);
    }
    chunkBenchCounters(state, before);
}
BENCHMARK(BM_MultilingualChunkProcessChunk)->Arg(0)->Arg(1);

void BM_MultilingualChunkDecodeOnly(benchmark::State& state) {
    tamsel::testing::ScopedEnvironment environment;
    chunkBenchMode(state, environment);
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadFromShared(chunkBenchSet().shared);
    // Same shapes and fill as the encoder stage's outputs, so the decoders see what they see in
    // ProcessChunk, without the front end or the encoder call. Both forms are passed whichever
    // mode is set.
    const auto encoded = chunkBenchArray({1, chunkBenchEncoderDim, chunkBenchFrames}, 0.01f);
    const auto projected = chunkBenchArray({1, chunkBenchFrames, 640}, 0.01f);
    const std::int64_t before = chunkBenchPredictions.load();
    for (auto _ : state) {
        manager.decodeEncodedChunk(encoded, projected);
    }
    chunkBenchCounters(state, before);
}
BENCHMARK(BM_MultilingualChunkDecodeOnly)->Arg(0)->Arg(1);

// One minute: 1.2 s of a 0.1 sine with a little noise, 0.8 s of faint noise, over and over.
const std::vector<float>& rescueBenchMinute() {
    static const std::vector<float> minute = [] {
        std::vector<float> samples(60 * 16000);
        std::mt19937 random(9);
        std::uniform_real_distribution<float> noise(-0.001f, 0.001f);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            // A cycle is 25 windows, 32,000 samples or 2 s, of which the first 15 are loud. The
            // minute holds 750 windows, exactly 30 cycles, so playing it again joins on without
            // breaking the pattern.
            const bool loud = (i / chunkBenchWindow) % 25 < 15;
            const float tone = static_cast<float>(
                0.1 * std::sin(2.0 * std::numbers::pi * 220.0 * static_cast<double>(i) / 16000.0));
            samples[i] = (loud ? tone : 0.0f) + noise(random);
        }
        return samples;
    }();
    return minute;
}

constexpr std::int64_t rescueBenchHourWindows = 60 * 60 * 16000 / chunkBenchWindow;

// Plays the minute 60 times per iteration, which makes 1,800 loud stretches an hour. The manager
// and the frame number run on across iterations as one growing stream, so the span count is a
// total that has to be divided by the iterations.
void BM_MultilingualRescueSpanTrackingHour(benchmark::State& state) {
    const auto& minute = rescueBenchMinute();
    const std::size_t chunkSize = chunkBenchFrames * chunkBenchWindow;
    StreamingNemotronMultilingualAsrManager manager;
    std::int64_t chunkFrame = 0;
    for (auto _ : state) {
        for (int m = 0; m < 60; ++m) {
            for (std::size_t offset = 0; offset < minute.size(); offset += chunkSize) {
                // The minute is no whole number of chunks: 53 full ones leave 10,240 samples, so
                // the last is cut to 8 windows.
                const auto chunk = std::span<const float>(minute).subspan(
                    offset, std::min(chunkSize, minute.size() - offset));
                manager.updateRescueSpans(chunk, chunkFrame);
                // Advances by the windows really passed: 53 × 14 + 8 = 750 a minute. A fixed step
                // of 14 would drift ahead of the audio.
                chunkFrame += static_cast<std::int64_t>(chunk.size() / chunkBenchWindow);
            }
        }
    }
    state.counters["spans_per_hour"] =
        static_cast<double>(manager.detectedBlankSpanCount()) / static_cast<double>(state.iterations());
    state.SetItemsProcessed(state.iterations() * rescueBenchHourWindows);
}
BENCHMARK(BM_MultilingualRescueSpanTrackingHour)->Unit(benchmark::kMillisecond);

void BM_MultilingualRescueCblasSnrm2Hour(benchmark::State& state) {
    const auto& minute = rescueBenchMinute();
    const float threshold = StreamingNemotronMultilingualAsrManager::rescueRmsThreshold();
    // snrm2 returns the root of the sum of squares, so dividing by √1280 makes it an RMS. A window
    // of constant 0.1 has a norm of about 3.58, and times 0.02795 that is 0.1 again.
    const float scale = 1.0f / std::sqrt(static_cast<float>(chunkBenchWindow));
    std::int64_t loudWindows = 0;
    for (auto _ : state) {
        for (int m = 0; m < 60; ++m) {
            for (std::size_t offset = 0; offset + chunkBenchWindow <= minute.size();
                 offset += chunkBenchWindow) {
                const float rms =
                    cblas_snrm2(static_cast<int>(chunkBenchWindow), minute.data() + offset, 1) * scale;
                // A window exactly at the threshold counts as loud.
                loudWindows += rms < threshold ? 0 : 1;
            }
        }
    }
    // Uses the total, so that the compiler cannot drop the loop as work without a result.
    benchmark::DoNotOptimize(loudWindows);
    state.SetItemsProcessed(state.iterations() * rescueBenchHourWindows);
}
BENCHMARK(BM_MultilingualRescueCblasSnrm2Hour)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
