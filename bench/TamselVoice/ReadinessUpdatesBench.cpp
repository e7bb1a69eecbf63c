// What a first download of the speech model costs the main thread: one 640 MB file from a loopback hub,
// its progress published through the speech engine's readiness and applied to the app's state on a main
// thread that times every job it runs. The peer is the same download with every progress report the
// transfer makes applied on the main thread as it comes, which is what the readiness did before it was
// paced. Counters: the updates that reached the main thread and their time there in all (goal: under
// 50 ms).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "Core/Speech/SpeechEngine.h"
#include "Platform/Foundation/Environment.h"
#include "Sonqua/Shared/AppLogger.h"
#include "Sonqua/Shared/Download/DownloadConfig.h"
#include "Sonqua/Shared/Hub/FileDownloader.h"
#include "TamselVoice/App/StartupFeeds.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Indicator/PillRow.h"
#include "tests/Support/LoopbackHubServer.h"
#include "tests/Support/TemporaryDirectory.h"

namespace tamsel::app {
namespace {

namespace fs = std::filesystem;
using tamsel::testing::LoopbackHubServer;

constexpr const char* repo = "Ravensk/readiness-bench";
constexpr std::int64_t fileBytes = std::int64_t{640} << 20;

LoopbackHubServer& hub() {
    static const auto server = [] {
        auto created = std::make_unique<LoopbackHubServer>();
        created->addGeneratedFile(repo, "model.bin", fileBytes);
        platform::Environment::set("REGISTRY_URL", created->baseURL());
        sonqua::AppLogger::setMirrorsToConsole(false);
        return created;
    }();
    return *server;
}

// A main thread of its own: runs posted jobs in order and adds up the time they take.
class TimedMainThread {
public:
    TimedMainThread() : thread_([this] { run(); }) {}
    ~TimedMainThread() {
        post({});
        thread_.join();
    }

    void post(std::function<void()> job) {
        std::lock_guard lock(mutex_);
        jobs_.push_back(std::move(job));
        ready_.notify_one();
    }
    // Waits until everything posted so far has run.
    void drain() {
        std::atomic<bool> done{false};
        post([&] { done = true; });
        while (!done) {
            std::this_thread::yield();
        }
    }
    std::chrono::nanoseconds busy() const { return std::chrono::nanoseconds(busy_.load()); }
    long jobs() const { return jobs_run_.load(); }

private:
    void run() {
        while (true) {
            std::function<void()> job;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !jobs_.empty(); });
                job = std::move(jobs_.front());
                jobs_.pop_front();
            }
            if (!job) {
                return;
            }
            const auto started = std::chrono::steady_clock::now();
            job();
            busy_ += (std::chrono::steady_clock::now() - started).count();
            ++jobs_run_;
        }
    }

    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> jobs_;
    std::atomic<std::int64_t> busy_{0};
    std::atomic<long> jobs_run_{0};
    std::thread thread_;
};

// What the app does with each readiness on the main thread: the state's field, and the indicator's row
// that follows it.
void apply(AppState& state, const SpeechReadiness& readiness) {
    StartupFeeds::applyReadiness(state, readiness);
    benchmark::DoNotOptimize(PillRow::current(state));
}

// Downloads the file, reporting each chunk's fraction to `progress`.
fs::path download(const fs::path& folder, const sonqua::DownloadProgressHandler& progress) {
    const fs::path destination = folder / "model.bin";
    fs::remove(destination);
    sonqua::FileDownloader::ensure(
        {"model.bin", fileBytes}, repo, destination, "main", std::nullopt,
        sonqua::DownloadConfig::defaultConfig(), std::nullopt, [&](std::int64_t written, std::int64_t total) {
            progress(sonqua::DownloadProgress(static_cast<double>(written) / static_cast<double>(total),
                                              sonqua::DownloadPhase::listing()));
        });
    return folder;
}

void report(benchmark::State& state, const TimedMainThread& main) {
    state.counters["main_thread_updates"] = static_cast<double>(main.jobs());
    state.counters["main_thread_ms"] = std::chrono::duration<double, std::milli>(main.busy()).count();
}

// The readiness as the app follows it: the engine's stream, every value posted to the main thread.
void BM_FirstDownloadThroughTheReadiness(benchmark::State& state) {
    hub();
    tamsel::testing::TemporaryDirectory folder;
    for (auto _ : state) {
        AppState appState;
        auto main = std::make_unique<TimedMainThread>();
        SpeechModelAccess access;
        access.prepareSpeechCache = [&](const fs::path&, const sonqua::DownloadProgressHandler& progress,
                                        const sonqua::DownloadContext&) {
            download(folder.path(), progress);
            throw std::runtime_error("downloaded; nothing to load");
            return folder.path();
        };
        SpeechEngine engine(std::move(access));
        auto stream = engine.readiness();
        std::thread feed([&] {
            while (std::optional<SpeechReadiness> value = stream.next()) {
                main->post([&appState, readiness = *value] { apply(appState, readiness); });
                if (value->get<SpeechReadiness::Failed>()) {
                    return;
                }
            }
        });
        try {
            engine.ensureReady();
        } catch (const std::exception&) {
        }
        feed.join();
        main->drain();
        report(state, *main);
    }
}
BENCHMARK(BM_FirstDownloadThroughTheReadiness)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

// The peer: every report of the transfer applied on the main thread as it comes.
void BM_FirstDownloadEveryReportOnTheMainThread(benchmark::State& state) {
    hub();
    tamsel::testing::TemporaryDirectory folder;
    for (auto _ : state) {
        AppState appState;
        auto main = std::make_unique<TimedMainThread>();
        download(folder.path(), [&](const sonqua::DownloadProgress& progress) {
            main->post([&appState, fraction = progress.fractionCompleted] {
                apply(appState, SpeechReadiness::Downloading{fraction});
            });
        });
        main->drain();
        report(state, *main);
    }
}
BENCHMARK(BM_FirstDownloadEveryReportOnTheMainThread)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(1);

} // namespace
} // namespace tamsel::app
