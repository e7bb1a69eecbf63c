// Key release to paste for dictations of 1.5, 3, 5 and 10 s, on the real recognizer: the dictation
// controller on fakes (shortcut tap, microphone, clipboard, keyboard, focused field; the ControllerRig of the
// controller's tests) with the real speech engine over the real Parakeet TDT v3 int8 models, every graph on
// 1, 2, 3, 4, 6 or 8 threads, from the shortcut's release to the paste chord being typed; beside onnx-asr
// recognizing the same audio with the same graphs on the same threads, alternating in one run. The goal is
// release to paste at most the peer's recognition plus 50 ms: `over_onnx_asr_ms` at most 50.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include <benchmark/benchmark.h>

#include "bench/RealAsr/BenchFigures.h"
#include "bench/RealAsr/PasteWatch.h"
#include "bench/RealAsr/ReadyEngine.h"
#include "bench/RealAsr/RealRecognizer.h"
#include "bench/RealAsr/RealSpeech.h"
#include "tests/Core/Dictation/Controller/ControllerTestSupport.h"
#include "tests/Support/OnnxAsrPeer.h"

namespace tamsel::bench {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

void BM_KeyReleaseToPaste(benchmark::State& state) {
    if (const auto why = RealRecognizer::unavailable()) {
        state.SkipWithError(why->c_str());
        return;
    }
    const double seconds = static_cast<double>(state.range(0)) / 10;
    const int threads = static_cast<int>(state.range(1));
    const std::vector<float> utterance = RealSpeech::speech(RealSpeech::scratch(), seconds);
    if (utterance.empty()) {
        state.SkipWithError("espeak-ng made no speech");
        return;
    }
    testing::OnnxAsrPeer peer(RealRecognizer::peerFolder(*RealRecognizer::folder(), RealSpeech::scratch()),
                              threads, RealSpeech::scratch());
    if (peer.unavailable()) {
        state.SkipWithError(peer.unavailable()->c_str());
        return;
    }
    const fs::path folder =
        RealRecognizer::withThreads(*RealRecognizer::folder(), threads, RealSpeech::scratch());

    testing::ControllerRig rig;
    rig.engine = readyEngine(folder);
    if (!rig.engine) {
        state.SkipWithError("the speech engine failed to load the model folder");
        return;
    }
    PasteWatch watch;
    watchPastes(rig, watch);
    rig.start();
    // The peer's first recognition pays for its runtime's first allocations, as our warm-up does.
    peer.recognize(utterance);

    std::vector<double> times;
    std::vector<double> peerTimes;
    std::size_t dictations = 0;
    const auto dictate = [&]() -> bool {
        watch.reset();
        rig.hearWhileHeld(utterance);
        const auto released = Clock::now();
        rig.holdUp();
        const std::optional<Clock::time_point> pasted = watch.wait(std::chrono::seconds(60));
        if (!pasted) {
            return false;
        }
        times.push_back(Milliseconds(*pasted - released).count());
        rig.waitForRows(++dictations);
        return true;
    };
    for (auto _ : state) {
        // Ours first in even iterations, the peer first in odd ones.
        const bool oursFirst = times.size() % 2 == 0;
        for (int turn = 0; turn < 2; ++turn) {
            if ((turn == 0) == oursFirst) {
                if (!dictate()) {
                    state.SkipWithError("nothing was pasted within a minute");
                    return;
                }
            } else {
                const std::optional<testing::OnnxAsrPeer::Run> run = peer.recognize(utterance);
                if (!run) {
                    state.SkipWithError("onnx-asr stopped");
                    return;
                }
                peerTimes.push_back(run->seconds * 1000);
            }
        }
    }
    state.counters["release_to_paste_ms"] = median(times);
    state.counters["onnx_asr_ms"] = median(peerTimes);
    state.counters["over_onnx_asr_ms"] = median(times) - median(peerTimes);
    state.counters["utterance_seconds"] = static_cast<double>(utterance.size()) / 16000;
    if (rig.controller->lastPastedText()) {
        state.SetLabel(*rig.controller->lastPastedText());
    }
}
// Arguments: tenths of a second of speech, threads per graph. The four lengths on 1 and 4 threads, and 5 s on
// the thread counts the defaults are chosen among.
BENCHMARK(BM_KeyReleaseToPaste)
    ->ArgNames({"tenths", "threads"})
    ->ArgsProduct({{15, 30, 50, 100}, {1, 4}})
    ->Args({50, 2})
    ->Args({50, 3})
    ->Args({50, 6})
    ->Args({50, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);

} // namespace
} // namespace tamsel::bench
