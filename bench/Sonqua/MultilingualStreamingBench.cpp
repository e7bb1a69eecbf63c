// The multilingual streaming recognizer's token choice and greedy loop, each beside its floor in one run:
//   sonqua_bench --benchmark_filter='Multilingual'
// SelectToken picks from 13,088 logits with a bias of 50 terms; ArgmaxOnly is std::max_element over the
// same logits. GreedyLoop decodes chunks of 14 frames through a fused decoder stage that costs next to
// nothing (one step per frame, each a blank); BarePredictions makes the same 14 predictions with the
// same inputs and options directly, so the difference is the loop itself: step copies, input assembly,
// output checks and the token choice. Both count frames as items.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <map>
#include <random>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "Platform/ML/Model.h"
#include "Platform/ML/ModelBackendRegistry.h"
#include "Sonqua/ASR/Streaming/Multilingual/StreamingNemotronMultilingualAsrManager.h"
#include "tests/Support/FakeModelBundle.h"
#include "tests/Support/TemporaryDirectory.h"
#include "tests/Support/TestFiles.h"

namespace sonqua {
namespace {

using platform::DictionaryFeatureProvider;
using platform::FeatureValue;
using platform::MultiArray;
using platform::MultiArrayDataType;

// Writes a small set of fake compiled models and a tokenizer to a temporary folder, loads them
// once, and times the recognizer's decoding against them. The decoder model is served by a backend
// registered under a name, which returns ready arrays whatever the input. The set is built on
// first use and shared by the benchmarks that need a manager; each of those makes its own manager
// and loads the set into it before its timed loop. The two token-choice benchmarks read a separate
// logits array in which the blank has no special lead, while the two frame benchmarks run on the
// decoder whose blank always scores highest.
constexpr std::size_t multilingualBenchVocabulary = 13087;
constexpr std::size_t multilingualBenchEncoderDim = 1024;
constexpr std::size_t multilingualBenchHidden = 640;
constexpr std::size_t multilingualBenchChunkFrames = 14;

// A syllable per id: "▁ka", "mo", … so that terms spelled from syllables meet real pieces.
std::string multilingualBenchPiece(std::size_t id) {
    // Nine consonants and five vowels give 45 syllables, and half the id is written in base 45
    // with the lowest digit first. Ids 2n and 2n + 1 share their syllables and differ only in the
    // word-start mark on the even one. For example, id 93 is odd, so it has no mark; its half is
    // 46, which gives 46 % 9 = 1 and 46 / 9 % 5 = 0, "ma", then 46 / 45 = 1, again "ma": "mama".
    static const char* const consonants = "kmnprstvz";
    static const char* const vowels = "aeiou";
    std::string piece = id % 2 == 0 ? "\u2581" : "";
    std::size_t rest = id / 2;
    // The body runs before the test so that ids 0 and 1, whose half is 0, still get the syllable
    // "ka" and not an empty piece.
    do {
        piece += consonants[rest % 9];
        piece += vowels[(rest / 9) % 5];
        rest /= 45;
    } while (rest > 0);
    return piece;
}

// Outputs made once; every prediction hands back the same arrays.
class MultilingualConstantBackend : public platform::ModelBackend {
public:
    explicit MultilingualConstantBackend(DictionaryFeatureProvider outputs) : outputs_(std::move(outputs)) {}
    DictionaryFeatureProvider predict(const DictionaryFeatureProvider&,
                                      const platform::ModelState::Buffers*) override {
        return outputs_;
    }

private:
    DictionaryFeatureProvider outputs_;
};

// Keeps the folder together with the models and tokenizer loaded from it, so that the files stay
// in place as long as the models do.
struct MultilingualBenchSet {
    tamsel::testing::TemporaryDirectory directory;
    SharedNemotronMultilingualModels shared;
};

MultilingualBenchSet& multilingualBenchSet() {
    // The initializer runs on the first call only, which also keeps the backend from being
    // registered twice. The set is held by a plain pointer and never deleted, so references to it
    // stay valid until the process ends.
    static MultilingualBenchSet* set = [] {
        auto* result = new MultilingualBenchSet();
        const auto& folder = result->directory.path();
        nlohmann::json vocabulary = nlohmann::json::object();
        // Keys are the ids as decimal strings, 0 to 13086. The blank, 13087, gets no entry.
        for (std::size_t id = 0; id < multilingualBenchVocabulary; ++id) {
            vocabulary[std::to_string(id)] = multilingualBenchPiece(id);
        }
        tamsel::testing::writeFile(folder / "tokenizer.json", vocabulary.dump());
        // One slot more than the vocabulary: the last index, 13087, is the blank.
        auto logits =
            MultiArray::make({1, 1, 1, multilingualBenchVocabulary + 1}, MultiArrayDataType::float32);
        std::mt19937 random(7);
        // The draws stay within 4 of zero, so the 20 written to the blank below leads by at least
        // 16.
        std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
        for (std::size_t i = 0; i < multilingualBenchVocabulary; ++i) {
            logits->data<float>()[i] = spread(random);
        }
        // The blank wins every step, bias or not.
        logits->data<float>()[multilingualBenchVocabulary] = 20.0f;
        // The served arrays and the declared inputs and outputs take their state shape from this
        // one vector, so a change here keeps them in agreement.
        const std::vector<std::size_t> stateShape{2, 1, multilingualBenchHidden};
        DictionaryFeatureProvider outputs(std::map<std::string, std::shared_ptr<MultiArray>>{
            {"logits", logits},
            {"h_out", MultiArray::make(stateShape, MultiArrayDataType::float32)},
            {"c_out", MultiArray::make(stateShape, MultiArrayDataType::float32)}});
        // The name must equal the one given to the bundle's backend() below, and the registration
        // comes before the load that needs it. The lambda captures the outputs by value because
        // the local provider is gone once this initializer returns.
        platform::ModelBackendRegistry::add("multilingual-bench-constant",
                                            [outputs](const platform::ModelBackendContext&) {
                                                return std::make_unique<MultilingualConstantBackend>(outputs);
                                            });
        tamsel::testing::FakeModelBundle()
            .backend("multilingual-bench-constant")
            .input("token", MultiArrayDataType::int32, {1, 1})
            .input("token_length", MultiArrayDataType::int32, {1})
            .input("h_in", MultiArrayDataType::float32, stateShape)
            .input("c_in", MultiArrayDataType::float32, stateShape)
            .input("encoder", MultiArrayDataType::float32, {1, multilingualBenchEncoderDim, 1})
            .output("logits", MultiArrayDataType::float32, {1, 1, 1, multilingualBenchVocabulary + 1})
            .output("h_out", MultiArrayDataType::float32, stateShape)
            .output("c_out", MultiArrayDataType::float32, stateShape)
            .writeCompiled(folder, "decoder_joint");
        // The encoder is written without inputs, outputs or a backend name: it only fills its
        // place in the shared set, as the benchmarks start from logits or from encoded frames.
        tamsel::testing::FakeModelBundle().writeCompiled(folder, "encoder");
        auto& shared = result->shared;
        shared.encoder = platform::Model::load(folder / "encoder.mlmodelc");
        shared.decoderJoint = platform::Model::load(folder / "decoder_joint.mlmodelc");
        // These shapes describe only 24 and 16 values, which keeps the encoder caches out of the
        // picture.
        shared.config.cacheChannelShape = {1, 2, 3, 4};
        shared.config.cacheTimeShape = {1, 2, 4, 2};
        shared.tokenizer = NemotronMultilingualTokenizer::load(folder / "tokenizer.json", {});
        return result;
    }();
    return *set;
}

// Makes 50 terms of three pieces each. The ids are odd, so no piece carries the word-start mark.
// For k = 0 the numbers 0, 13 and 26 give ids 1, 27 and 53, "ka", "re" and "zi", hence "karezi".
// The largest number, 49 * 7 + 2 * 13 = 369, stays under 400, so the modulo does not wrap unless
// the counts grow.
std::vector<CustomVocabularyTerm> multilingualBenchTerms() {
    std::vector<CustomVocabularyTerm> terms;
    for (std::size_t k = 0; k < 50; ++k) {
        std::string text;
        for (std::size_t syllable = 0; syllable < 3; ++syllable) {
            std::string piece = multilingualBenchPiece(2 * ((k * 7 + syllable * 13) % 400) + 1);
            text += piece;
        }
        terms.emplace_back(text);
    }
    return terms;
}

const MultiArray& multilingualBenchLogits() {
    static const auto logits = [] {
        auto array =
            MultiArray::make({1, 1, 1, multilingualBenchVocabulary + 1}, MultiArrayDataType::float32);
        std::mt19937 random(11);
        std::uniform_real_distribution<float> spread(-4.0f, 4.0f);
        // The bound is inclusive, so the blank gets an ordinary draw as well and the choice is not
        // settled in advance.
        for (std::size_t i = 0; i <= multilingualBenchVocabulary; ++i) {
            array->data<float>()[i] = spread(random);
        }
        return array;
    }();
    return *logits;
}

void BM_MultilingualSelectToken(benchmark::State& state) {
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadFromShared(multilingualBenchSet().shared);
    // Setting the terms before the loop leaves their preparation out of the measured time.
    manager.setCustomVocabulary(multilingualBenchTerms());
    const auto& logits = multilingualBenchLogits();
    for (auto _ : state) {
        benchmark::DoNotOptimize(manager.selectToken(logits));
    }
}
BENCHMARK(BM_MultilingualSelectToken);

void BM_MultilingualArgmaxOnly(benchmark::State& state) {
    const auto& logits = multilingualBenchLogits();
    const float* values = logits.data<float>();
    for (auto _ : state) {
        // Subtracting the start turns the iterator into an index, the same kind of answer as a
        // token id.
        benchmark::DoNotOptimize(std::max_element(values, values + logits.count()) - values);
    }
}
BENCHMARK(BM_MultilingualArgmaxOnly);

std::shared_ptr<MultiArray> multilingualBenchEncoded() {
    auto encoded = MultiArray::make({1, multilingualBenchEncoderDim, multilingualBenchChunkFrames},
                                    MultiArrayDataType::float32);
    // The values repeat every 97 elements, from 0 to 0.96. They do not affect the result, since
    // the constant backend ignores its inputs.
    for (std::size_t i = 0; i < encoded->count(); ++i) {
        encoded->data<float>()[i] = static_cast<float>(i % 97) * 0.01f;
    }
    return encoded;
}

void BM_MultilingualGreedyLoop(benchmark::State& state) {
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadFromShared(multilingualBenchSet().shared);
    const auto encoded = multilingualBenchEncoded();
    // The manager is not reset between iterations, so each chunk continues the stream of the one
    // before it.
    for (auto _ : state) {
        manager.decodeEncodedChunk(encoded, nullptr);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(multilingualBenchChunkFrames));
}
BENCHMARK(BM_MultilingualGreedyLoop);

void BM_MultilingualBarePredictions(benchmark::State& state) {
    StreamingNemotronMultilingualAsrManager manager;
    manager.loadFromShared(multilingualBenchSet().shared);
    const auto& model = *multilingualBenchSet().shared.decoderJoint;
    // The manager is here only to supply its input arrays and prediction options; the loop below
    // calls the model without it.
    const auto snapshot = manager.snapshot();
    const auto options = StreamingNemotronMultilingualAsrManager::makePredictionOptions(&model).value_or(
        platform::PredictionOptions{});
    // The keys must match the input names declared for decoder_joint. The provider is assembled
    // once, outside the loop, so assembly counts only in the greedy loop.
    DictionaryFeatureProvider inputs(
        std::map<std::string, std::shared_ptr<MultiArray>>{{"token", snapshot.tokenInputBuf},
                                                           {"token_length", snapshot.tokenLenBuf},
                                                           {"h_in", snapshot.hState},
                                                           {"c_in", snapshot.cState},
                                                           {"encoder", snapshot.encoderStepBuf}});
    for (auto _ : state) {
        // The returned states are not fed back: all 14 predictions see the same inputs.
        for (std::size_t frame = 0; frame < multilingualBenchChunkFrames; ++frame) {
            benchmark::DoNotOptimize(model.prediction(inputs, options));
        }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(multilingualBenchChunkFrames));
}
BENCHMARK(BM_MultilingualBarePredictions);

} // namespace
} // namespace sonqua
