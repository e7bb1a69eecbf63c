// PocketTTS streaming over zero-cost scripted models of six layers: a 200-word text of 20 sentences, each
// chunk spoken to its frame estimate. The time to the first frame and the frames a second of the whole
// stream, beside a bare copy of the 24 MiB six-layer key/value cache once per chunk, which every chunk of
// a session pays and no engine can go below. And the process's peak memory after a stream whose reader
// never reads (run it first, alone: --benchmark_filter=PocketTtsStream).
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Sonqua/TTS/PocketTTS/PocketTtsModelStore.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsStreamingSynthesis.h"
#include "Sonqua/TTS/PocketTTS/PocketTtsSynthesizerCache.h"
#include "tests/Support/ScriptedPocketTtsPack.h"
#include "tests/Support/TemporaryDirectory.h"

namespace sonqua {
namespace {

namespace synthesizer = PocketTtsSynthesizer;

constexpr int benchSentences = 20;

// The pack, its store and the text, made once.
struct StreamingBenchPack {
    tamsel::testing::TemporaryDirectory folder;
    tamsel::testing::ScriptedPocketTtsPack pack;
    std::shared_ptr<PocketTtsModelStore> store;
    std::shared_ptr<const PocketTtsVoiceData> voice;
    std::string text;

    StreamingBenchPack() {
        pack.write(folder.path());
        store = std::make_shared<PocketTtsModelStore>(PocketTtsLanguage::english, folder.path(),
                                                      PocketTtsPrecision::fp16, PocketTtsModelPlacement::gpu,
                                                      PocketTtsComputeUnits{});
        store->loadIfNeeded();
        voice = store->voiceData("alba");
        for (int sentence = 0; sentence < benchSentences; ++sentence) {
            text += sentence == 0 ? "" : " ";
            text += "The quick brown fox jumps over the lazy dog again.";
        }
    }

    // Waits until the last stream's generation has let go of its models.
    void waitForIdleGeneration(long idle) const {
        while (store->flowlmStep().use_count() != idle) {
            std::this_thread::yield();
        }
    }
};

StreamingBenchPack& benchPack() {
    static StreamingBenchPack shared;
    return shared;
}

double peakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

void BM_PocketTtsStreamPeakMemoryUnreadStream(benchmark::State& state) {
    StreamingBenchPack& bench = benchPack();
    const long idle = bench.store->flowlmStep().use_count();
    const double before = peakMegabytes();
    for (auto _ : state) {
        synthesizer::AudioFrameStream frames =
            synthesizer::synthesizeStreaming(bench.store, bench.text, *bench.voice, 0.7F, 1);
        // Every frame waits in the stream's buffer until the generation ends.
        bench.waitForIdleGeneration(idle);
        benchmark::DoNotOptimize(frames);
    }
    state.counters["peak_MB_before"] = before;
    state.counters["peak_MB_after"] = peakMegabytes();
}
BENCHMARK(BM_PocketTtsStreamPeakMemoryUnreadStream)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1)
    ->UseRealTime();

void BM_PocketTtsStreamFirstFrame(benchmark::State& state) {
    StreamingBenchPack& bench = benchPack();
    const long idle = bench.store->flowlmStep().use_count();
    for (auto _ : state) {
        synthesizer::AudioFrameStream frames =
            synthesizer::synthesizeStreaming(bench.store, bench.text, *bench.voice, 0.7F, 1);
        benchmark::DoNotOptimize(frames.next());
        state.PauseTiming();
        frames.cancel();
        bench.waitForIdleGeneration(idle);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PocketTtsStreamFirstFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PocketTtsStreamWholeText(benchmark::State& state) {
    StreamingBenchPack& bench = benchPack();
    std::size_t frameCount = 0;
    for (auto _ : state) {
        synthesizer::AudioFrameStream frames =
            synthesizer::synthesizeStreaming(bench.store, bench.text, *bench.voice, 0.7F, 1);
        frameCount = 0;
        while (frames.next()) {
            ++frameCount;
        }
    }
    state.counters["frames"] = static_cast<double>(frameCount);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frameCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["chunks"] = benchSentences;
}
BENCHMARK(BM_PocketTtsStreamWholeText)->Unit(benchmark::kMillisecond)->UseRealTime();

// The floor: one deep copy of a six-layer cache per chunk of the same text.
void BM_PocketTtsStreamPeerCacheCopyPerChunk(benchmark::State& state) {
    const synthesizer::KVCacheState voiceCache = synthesizer::emptyKVCacheState(6, false);
    for (auto _ : state) {
        for (int chunk = 0; chunk < benchSentences; ++chunk) {
            synthesizer::KVCacheState copy = synthesizer::cloneKVCacheState(voiceCache);
            benchmark::DoNotOptimize(copy);
        }
    }
    state.counters["chunks"] = benchSentences;
}
BENCHMARK(BM_PocketTtsStreamPeerCacheCopyPerChunk)->Unit(benchmark::kMillisecond);

} // namespace
} // namespace sonqua
