// One hour of 48 kHz stereo through a capture drain, the way a system-audio back end feeds it:
// 10 ms buffers on a producer thread, the drain thread resampling to 16 kHz, a consumer reading chunks.
#include "Audio/Capture/CaptureDrain.h"
#include "Platform/Foundation/HostClock.h"
#include "bench/Audio/AllocationCounter.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <thread>
#include <vector>

namespace tamsel {
namespace {

constexpr std::int64_t sourceRate = 48000;
constexpr std::int64_t bufferFrames = 480;
constexpr std::int64_t hourFrames = 3600 * sourceRate;
constexpr std::int64_t hourSamples = 3600 * 16000;

// Passes follow each other without waiting, so the drain runs as fast as it can.
class ImpatientClock final : public platform::Clock {
public:
    TimePoint now() const override { return TimePoint(std::chrono::steady_clock::now().time_since_epoch()); }
    bool sleepUntil(TimePoint, std::stop_token stop) override {
        std::this_thread::yield();
        return !stop.stop_requested();
    }
};

void BM_CaptureDrainOneHour48kHz(benchmark::State& state) {
    std::vector<float> stereo(2 * bufferFrames);
    for (std::size_t i = 0; i < stereo.size(); ++i)
        stereo[i] = static_cast<float>(i % 97) / 97.0f - 0.5f;
    std::uint64_t realtimeAllocations = 0;
    std::uint64_t drainAllocations = 0;
    std::int64_t chunks = 0;

    for (auto _ : state) {
        CaptureDrain drain(sourceRate, 2, std::make_shared<ImpatientClock>());
        auto stream = drain.start();
        std::atomic<std::int64_t> delivered{0};
        std::uint64_t consumerAllocations = 0;
        std::thread consumer([&] {
            const std::uint64_t before = bench::allocationsOnThisThread();
            while (auto event = stream.next()) {
                if (const auto* chunk = event->chunkIfAny()) {
                    delivered.fetch_add(static_cast<std::int64_t>(chunk->samples.size()),
                                        std::memory_order_relaxed);
                    ++chunks;
                }
            }
            consumerAllocations = bench::allocationsOnThisThread() - before;
        });

        const std::uint64_t start = platform::HostClock::absoluteNanoseconds();
        const std::uint64_t processBefore = bench::allocationsInProcess();
        const std::uint64_t before = bench::allocationsOnThisThread();
        for (std::int64_t frames = 0; frames < hourFrames; frames += bufferFrames) {
            // Stay within half a second of the consumer, as a real source would by keeping real time.
            while (frames / 3 - delivered.load(std::memory_order_relaxed) > 8000)
                std::this_thread::yield();
            drain.ingestInterleaved(stereo.data(), bufferFrames, 2,
                                    start + static_cast<std::uint64_t>(frames) * 1'000'000'000 / sourceRate);
        }
        const std::uint64_t producerAllocations = bench::allocationsOnThisThread() - before;
        realtimeAllocations += producerAllocations;
        drain.stop();
        consumer.join();
        // What is left is the drain thread's: chunk samples, stream buffer nodes, a resampler per run.
        drainAllocations +=
            bench::allocationsInProcess() - processBefore - producerAllocations - consumerAllocations;
        if (delivered.load() != hourSamples)
            state.SkipWithError("the drain did not deliver exactly one hour of 16 kHz samples");
    }
    state.SetItemsProcessed(state.iterations() * hourFrames);
    state.counters["realtime_allocations"] = static_cast<double>(realtimeAllocations);
    state.counters["drain_allocations_per_chunk"] =
        chunks ? static_cast<double>(drainAllocations) / static_cast<double>(chunks) : 0.0;
}
BENCHMARK(BM_CaptureDrainOneHour48kHz)->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime();

} // namespace
} // namespace tamsel
