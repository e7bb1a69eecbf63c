// The speech engine's own costs around recognition. Queueing: one transcribe() with a substitute
// recognizer that does nothing, alone and while eight background callers keep the engine busy,
// beside the bare handoff of the same work to one waiting thread (a packaged task under a condition
// variable). Word alignment: boostedWords() on a 1,500-word dictation with one replaced word, beside
// GNU diff on the same two word lists, one word per line (a process per run, as a shell would).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Core/Speech/SpeechEngine.h"

namespace tamsel {
namespace {

using Priority = SpeechPriority;

// Ignores the samples and returns an empty result, so what remains to be measured is the engine's
// own work around the recognizer.
Transcription nothingHeard(const std::vector<float>&) {
    return {};
}

void BM_TranscribeAlone(benchmark::State& state) {
    SpeechEngine engine(nothingHeard);
    // The other queueing benchmarks pass the same 160 samples, so their times can be set side by
    // side.
    const std::vector<float> samples(160, 0.0f);
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.transcribe(samples, Priority::interactive));
    }
}
BENCHMARK(BM_TranscribeAlone)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_TranscribeBehindEightBackgroundCallers(benchmark::State& state) {
    SpeechEngine engine(nothingHeard);
    const std::vector<float> samples(160, 0.0f);
    std::atomic<bool> running{true};
    std::vector<std::thread> callers;
    for (int i = 0; i < 8; ++i) {
        // Each caller asks again as soon as its last call returns, which keeps background requests
        // coming for as long as the timed loop runs.
        callers.emplace_back([&] {
            while (running) {
                engine.transcribe(samples, Priority::background);
            }
        });
    }
    for (auto _ : state) {
        benchmark::DoNotOptimize(engine.transcribe(samples, Priority::interactive));
    }
    // The flag must fall before the joins, or the callers would loop forever. The joins in turn
    // must come before the engine and samples go out of scope, since the callers hold both by
    // reference.
    running = false;
    for (auto& caller : callers) {
        caller.join();
    }
}
BENCHMARK(BM_TranscribeBehindEightBackgroundCallers)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One thread that runs whatever is handed to it, for the baseline.
class HandoffThread {
public:
    HandoffThread()
        : thread_([this](std::stop_token stop) {
              while (true) {
                  // Declared outside the locked block so that the task runs with the mutex free
                  // and run() can queue more meanwhile.
                  std::packaged_task<Transcription()> task;
                  {
                      std::unique_lock lock(mutex_);
                      // The wait returns false only when a stop is requested and the queue is
                      // empty, so tasks queued before the stop still run.
                      if (!ready_.wait(lock, stop, [&] { return !tasks_.empty(); })) {
                          return;
                      }
                      task = std::move(tasks_.front());
                      tasks_.pop_front();
                  }
                  task();
              }
          }) {}

    std::future<Transcription> run(std::packaged_task<Transcription()> task) {
        // The future has to be taken before the task is moved into the queue, because the
        // moved-from task no longer has a shared state.
        std::future<Transcription> result = task.get_future();
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(task));
        }
        // Notifying after the lock is released lets the woken thread take the mutex at once.
        ready_.notify_one();
        return result;
    }

private:
    std::mutex mutex_;
    // The _any variant is needed for the wait that takes a stop token.
    std::condition_variable_any ready_;
    std::deque<std::packaged_task<Transcription()>> tasks_;
    // Declared last: the thread starts once the mutex, condition and queue exist, and its
    // destructor stops and joins it before they are destroyed.
    std::jthread thread_;
};

void BM_PackagedTaskHandoff(benchmark::State& state) {
    HandoffThread thread;
    const std::vector<float> samples(160, 0.0f);
    for (auto _ : state) {
        // get() blocks until the task has run, so samples outlives the reference to it and the
        // queue never holds more than one task.
        benchmark::DoNotOptimize(
            thread.run(std::packaged_task<Transcription()>([&] { return nothingHeard(samples); })).get());
    }
}
// Wall time is used because the work runs on the other thread, and the caller's CPU time would
// leave out the wait.
BENCHMARK(BM_PackagedTaskHandoff)->Unit(benchmark::kMicrosecond)->UseRealTime();

// 1,500 recognized words and the rescored text with word 700 replaced.
struct RescoredDictation {
    std::vector<Word> words;
    std::string rescored;
};

RescoredDictation longRescoredDictation() {
    const char* vocabulary[] = {"so", "the", "cluster", "runs", "on", "kuber", "net", "ease", "and", "we"};
    RescoredDictation dictation;
    for (int i = 0; i < 1500; ++i) {
        // 7 and 10 share no factor, so every ten words use the whole vocabulary once: so, ease,
        // on, the, and so on. Words start 300 ms apart and last 250 ms, so word 700 runs from
        // 210,000 to 210,250 ms.
        dictation.words.push_back(
            Word{.text = vocabulary[(i * 7) % 10], .startMs = i * 300, .endMs = i * 300 + 250});
        // Word 700 is "so" in the recognized list, as 4,900 % 10 is 0, and "Kubernetes" in the
        // rescored text; the rest are equal.
        dictation.rescored += (i == 700 ? std::string("Kubernetes") : dictation.words.back().text) + " ";
    }
    return dictation;
}

void BM_BoostedWords(benchmark::State& state) {
    const RescoredDictation dictation = longRescoredDictation();
    for (auto _ : state) {
        benchmark::DoNotOptimize(SpeechEngine::boostedWords(dictation.words, dictation.rescored));
    }
}
BENCHMARK(BM_BoostedWords)->Unit(benchmark::kMicrosecond);

void BM_GnuDiffOfTheSameWordLists(benchmark::State& state) {
    const RescoredDictation dictation = longRescoredDictation();
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("speech-engine-bench-" + std::to_string(getpid()));
    std::filesystem::create_directories(folder);
    {
        // The inner block closes both streams, so the files are fully written before diff opens
        // them.
        std::ofstream recognized(folder / "recognized.txt");
        std::ofstream rescored(folder / "rescored.txt");
        for (std::size_t i = 0; i < dictation.words.size(); ++i) {
            recognized << dictation.words[i].text << '\n';
            rescored << (i == 700 ? std::string("Kubernetes") : dictation.words[i].text) << '\n';
        }
    }
    const std::string command =
        "diff '" + (folder / "recognized.txt").string() + "' '" + (folder / "rescored.txt").string() + "'";
    for (auto _ : state) {
        FILE* output = popen(command.c_str(), "r");
        char buffer[256];
        // Reads to the end of the output, so that diff can finish writing before pclose() waits
        // for it.
        while (output != nullptr && std::fgets(buffer, sizeof buffer, output) != nullptr) {
            benchmark::DoNotOptimize(buffer);
        }
        // diff exits with 1 when the files differ, as they do here, so a nonzero status is
        // expected; only a failed popen() or pclose() stops the run.
        if (output == nullptr || pclose(output) == -1) {
            state.SkipWithError("diff could not run");
            break;
        }
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_GnuDiffOfTheSameWordLists)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
} // namespace tamsel
