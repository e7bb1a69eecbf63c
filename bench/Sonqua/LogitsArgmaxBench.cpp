// The per-frame argmax of SenseVoice-sized logits: [1, 1804, 25055] float16 (1800 frames and the four
// query tokens over the whole vocabulary), beside widening the same halves to floats alone, which is
// the floor the argmax pays before comparing anything.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "Platform/Accelerate/Float16.h"
#include "Platform/ML/MultiArray.h"
#include "Sonqua/Shared/LogitsArgmax.h"

namespace sonqua {
namespace {

constexpr std::size_t argmaxBenchFrames = 1804;
constexpr std::size_t argmaxBenchTokens = 25055;

const std::shared_ptr<platform::MultiArray>& argmaxBenchLogits() {
    static const std::shared_ptr<platform::MultiArray> logits = [] {
        auto array = platform::MultiArray::make({1, argmaxBenchFrames, argmaxBenchTokens},
                                                platform::MultiArrayDataType::float16);
        std::mt19937 random(76);
        std::normal_distribution<float> score(0.0f, 4.0f);
        std::uint16_t* data = array->data<std::uint16_t>();
        for (std::size_t i = 0; i < array->count(); ++i) {
            data[i] = platform::floatToHalf(score(random));
        }
        return array;
    }();
    return logits;
}

void BM_ArgmaxPerFrameFloat16(benchmark::State& state) {
    const auto& logits = argmaxBenchLogits();
    for (auto _ : state) {
        benchmark::DoNotOptimize(LogitsArgmax::argmaxPerFrame(*logits, argmaxBenchFrames));
    }
}
BENCHMARK(BM_ArgmaxPerFrameFloat16)->Unit(benchmark::kMillisecond);

void BM_ConvertHalfToFloatOfTheSameLogits(benchmark::State& state) {
    const auto& logits = argmaxBenchLogits();
    std::vector<float> widened(logits->count());
    for (auto _ : state) {
        platform::convertHalfToFloat(logits->data<std::uint16_t>(), widened.data(), widened.size());
        benchmark::DoNotOptimize(widened.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertHalfToFloatOfTheSameLogits)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
