// The NeuTTS-2E decode loop's own cost per token, with a decode model that answers at once (the same
// 66,600 scores every step, top 50), beside a bare std::nth_element top 50 over those scores; and the
// seeding of the decode state from float32 caches, beside a bare float-to-half conversion of the same
// 58,720,256 values.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/FeatureValue.h"
#include "Platform/ML/Model.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/TTS/NeuTTS/NeuTtsSynthesizer.h"
#include "tests/Support/ScriptedNeuTtsModels.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

using platform::MultiArray;
using platform::MultiArrayDataType;

// Measures two parts of the speech synthesizer, the decode loop per token and the seeding of the
// decode state, each followed by a bare routine doing the central work on equal data. Both sides
// of a pair draw their input from the same generator function, so the scores or cache values
// match. The loop runs on scripted models written to a temporary folder, and its time comes from
// the synthesizer's own result rather than from the benchmark's clock.
constexpr std::size_t neuTtsBenchVocabulary = 66600;
// 28 * 1,048,576 = 29,360,256 values in one cache, 112 MiB as float32; keys and values together
// make the 58,720,256.
constexpr std::size_t neuTtsBenchCacheValues = std::size_t{28} * 1048576;

std::vector<float> neuTtsBenchScores() {
    std::vector<float> scores(neuTtsBenchVocabulary);
    std::mt19937 random(103);
    std::normal_distribution<float> score(0.0f, 3.0f);
    for (float& value : scores) {
        value = score(random);
    }
    // Never the end of speech, so every call decodes up to the context limit.
    scores[tamsel::testing::NeuTtsIds::endOfSpeech] = -1e30f;
    return scores;
}

void BM_NeuTtsDecodeLoopPerToken(benchmark::State& state) {
    tamsel::testing::TemporaryDirectory folder;
    tamsel::testing::ScriptedNeuTtsModels scripted(
        {.vocabularySize = neuTtsBenchVocabulary, .cacheType = MultiArrayDataType::float32});
    const std::vector<float> scores = neuTtsBenchScores();
    scripted.setScores([&scores](std::size_t, int, int) { return scores; });
    auto logits = MultiArray::make({1, neuTtsBenchVocabulary}, MultiArrayDataType::float32);
    std::copy(scores.begin(), scores.end(), logits->data<float>());
    // The decode script hands out one array filled beforehand, so a step does not copy 66,600
    // scores and the model's share of the time stays small.
    scripted.decode().setScript([logits](const tamsel::testing::FakeModelBackend::Request&) {
        platform::DictionaryFeatureProvider outputs;
        outputs.set("logits", platform::FeatureValue(logits));
        return outputs;
    });
    scripted.writeRepository(folder.path() / "neutts-2e");
    const NeuTtsSynthesizer synthesizer(
        std::make_shared<const NeuTtsModels>(NeuTtsModels::load(folder.path())));
    std::size_t tokens = 0;
    for (auto _ : state) {
        const NeuTtsSynthesizer::Result result = synthesizer.synthesize("a", "emily", "neutral", 1, 50, 7);
        tokens = result.generatedTokens;
        // Reports the decode time divided by the tokens made: 2 s for 1000 tokens would count as 2
        // ms. This relies on at least one token being generated.
        state.SetIterationTime(result.decodeSeconds / static_cast<double>(result.generatedTokens));
    }
    state.counters["tokens"] = static_cast<double>(tokens);
}
// The reported time is per token while an iteration decodes a whole utterance, so a count chosen
// from the reported time would run far too many decodes; it is fixed at 3.
BENCHMARK(BM_NeuTtsDecodeLoopPerToken)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(3);

void BM_NthElementTop50OfTheSameScores(benchmark::State& state) {
    const std::vector<float> scores = neuTtsBenchScores();
    std::vector<int> order(scores.size());
    for (auto _ : state) {
        // The order is reset each time because nth_element leaves it partitioned, and later
        // iterations would otherwise start from an easier input.
        std::iota(order.begin(), order.end(), 0);
        // Position 49 counts from zero, so the first 50 entries end up as the 50 highest scores,
        // in no particular order.
        std::nth_element(order.begin(), order.begin() + 49, order.end(),
                         [&scores](int left, int right) { return scores[left] > scores[right]; });
        benchmark::DoNotOptimize(order.data());
    }
}
BENCHMARK(BM_NthElementTop50OfTheSameScores)->Unit(benchmark::kMicrosecond);

std::shared_ptr<MultiArray> neuTtsBenchCache() {
    auto cache = MultiArray::make({neuTtsBenchCacheValues}, MultiArrayDataType::float32);
    float* values = cache->data<float>();
    for (std::size_t index = 0; index < neuTtsBenchCacheValues; ++index) {
        // Values run from 0 to 0.999. Apart from 0, the smallest is 0.001, well above the smallest
        // normal half, so the conversion meets no subnormals.
        values[index] = static_cast<float>(index % 1000) * 0.001f;
    }
    return cache;
}

void BM_NeuTtsSeedState(benchmark::State& state) {
    tamsel::testing::TemporaryDirectory folder;
    tamsel::testing::ScriptedNeuTtsModels scripted;
    scripted.writeModels(folder.path());
    const auto decode = platform::Model::load(folder.path() / "LM-Decode-M2048-fp16-stateful.mlmodelc");
    const std::shared_ptr<platform::ModelState> decodeState = decode->makeState();
    const std::shared_ptr<MultiArray> keys = neuTtsBenchCache();
    const std::shared_ptr<MultiArray> values = neuTtsBenchCache();
    for (auto _ : state) {
        // The same state is overwritten in each iteration; making it is not timed.
        NeuTtsSynthesizer::seedState(*decodeState, *keys, *values);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_NeuTtsSeedState)->Unit(benchmark::kMillisecond);

void BM_ConvertFloatToHalfOfBothCaches(benchmark::State& state) {
    const std::shared_ptr<MultiArray> keys = neuTtsBenchCache();
    const std::shared_ptr<MultiArray> values = neuTtsBenchCache();
    std::vector<std::uint16_t> halves(2 * neuTtsBenchCacheValues);
    for (auto _ : state) {
        platform::convertFloatToHalf(keys->data<float>(), halves.data(), neuTtsBenchCacheValues);
        // The second cache goes behind the first in the buffer, which is why it has room for twice
        // the count.
        platform::convertFloatToHalf(values->data<float>(), halves.data() + neuTtsBenchCacheValues,
                                     neuTtsBenchCacheValues);
        benchmark::DoNotOptimize(halves.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertFloatToHalfOfBothCaches)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
