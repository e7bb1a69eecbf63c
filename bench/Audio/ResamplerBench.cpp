// One hour of 48 kHz mono through the resampler, in the 100 ms blocks a drain pass typically reads.
#include "Audio/Capture/Resampler.h"
#include "bench/Audio/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace tamsel {
namespace {

constexpr std::int64_t blockFrames = 4800;
constexpr std::int64_t hourAt48kFrames = 3600 * 48000;

void BM_ResamplerOneHour48kHz(benchmark::State& state) {
    std::vector<float> block(blockFrames);
    // A repeating ramp from -0.5 to just under 0.5, the same on every run.
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = static_cast<float>(i % 89) / 89.0f - 0.5f;
    std::vector<float> output;
    // Room for 19,200 samples, while a block of 4,800 frames yields about 1,600 at 16 kHz. clear()
    // keeps the capacity, so appending to `output` adds no allocations to the count.
    output.reserve(4 * blockFrames);
    std::uint64_t steadyAllocations = 0;
    std::int64_t produced = 0;

    for (auto _ : state) {
        Resampler resampler(48000);
        // The first blocks fill the converter's buffers; count from then on.
        for (int i = 0; i < 10; ++i) {
            output.clear();
            resampler.process(block, output);
            produced += static_cast<std::int64_t>(output.size());
        }
        const std::uint64_t before = bench::allocationsOnThisThread();
        // Starts at frame 48,000, after the ten warm-up blocks, so that both loops together feed
        // exactly one hour.
        for (std::int64_t frames = 10 * blockFrames; frames < hourAt48kFrames; frames += blockFrames) {
            output.clear();
            resampler.process(block, output);
            produced += static_cast<std::int64_t>(output.size());
        }
        steadyAllocations += bench::allocationsOnThisThread() - before;
        // Comes after the count is taken, so allocations made while finishing are left out. The
        // argument is the hour's length at 16 kHz: 172,800,000 / 3 = 57,600,000 samples.
        produced += static_cast<std::int64_t>(
            resampler.finish(static_cast<std::int64_t>(hourAt48kFrames / 3)).size());
    }
    benchmark::DoNotOptimize(produced);
    state.SetItemsProcessed(state.iterations() * hourAt48kFrames);
    // An hour has 36,000 blocks; without the ten for warm-up, 35,990 are counted per iteration.
    state.counters["steady_allocations_per_block"] =
        static_cast<double>(steadyAllocations) /
        static_cast<double>(state.iterations() * (hourAt48kFrames / blockFrames - 10));
}
BENCHMARK(BM_ResamplerOneHour48kHz)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
} // namespace tamsel
