// Reloading the open meeting after a live update: the main-thread part of the reload (comparing what
// came back, and on a change rebuilding the transcript turns), alone and with the meeting's page (not
// shown) taking the reload in, beside the store read the worker does. Then a live meeting's whole update
// after 10 minutes, 3 hours and 12 hours: one new segment of twelve words, the page shown on its
// transcript tab and the notepad following the recording, the main thread's share and the worker's
// timed apart.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Core/Store/Store.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/ManualClock.h"
#include "Platform/Testing/ManualExecutor.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/MainWindow/WindowActions.h"
#include "TamselVoice/Views/Detail/MeetingPage.h"
#include "bench/TamselVoice/MeasuredTranscript.h"
#include "bench/TamselVoice/OffscreenBenchApplication.h"
#include "bench/TamselVoice/SpokenSegment.h"
#include "tests/Support/TemporaryDirectory.h"

namespace {

using namespace tamsel;

constexpr int reloadSegmentCount = 2000;
constexpr int reloadSpeakerTurnCount = 300;
constexpr std::int64_t twoHoursMs = 2 * 60 * 60 * 1000;

// One segment of eight words; the two channels take turns.
Segment reloadSegment(const platform::UUID& meetingID, int number, std::int64_t startMs,
                      std::int64_t lengthMs) {
    static const std::vector<std::string> words{"so", "the",  "budget", "review",
                                                "is", "next", "week",   "okay"};
    return app::bench::spokenSegment(meetingID, number, startMs, lengthMs, words);
}

// A 2-hour meeting in a store of its own, open in an AppState whose awaits the benchmark runs by hand.
class ReloadFixture {
public:
    ReloadFixture()
        : defaults_(folder_.path() / "defaults.json"),
          store_(std::make_shared<Store>(folder_.path() / "store")),
          state_(queue_, executor_, std::make_shared<platform::ManualClock>(), defaults_) {
        meeting_.id = platform::UUID::random();
        meeting_.startedAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
        meeting_.title = "Quarterly planning";
        meeting_.you.audioURL = folder_.path() / "you.wav";
        meeting_.others.audioURL = folder_.path() / "others.wav";
        store_->insert(meeting_);
        const std::int64_t lengthMs = twoHoursMs / reloadSegmentCount;
        std::vector<Segment> segments;
        for (int number = 0; number < reloadSegmentCount; ++number) {
            segments.push_back(reloadSegment(meeting_.id, number, number * lengthMs, lengthMs));
        }
        store_->commitSegments(segments, Segment::Channel::you, twoHoursMs);
        std::vector<SpeakerTurn> turns;
        const std::int64_t turnMs = twoHoursMs / reloadSpeakerTurnCount;
        for (int number = 0; number < reloadSpeakerTurnCount; ++number) {
            turns.push_back(SpeakerTurn{number % 3, number * turnMs, (number + 1) * turnMs});
        }
        store_->replaceSpeakerTurns(turns, meeting_.id);
        state_.store.set(store_);
        state_.applySelection(app::WindowSelection::meeting(meeting_.id));
        settle();
        nextStartMs_ = twoHoursMs;
    }

    void settle() {
        while (queue_.runUntilIdle() + executor_.runAll() > 0) {
        }
    }

    // Starts a reload and runs its store read; returns the main-thread time of what follows.
    double reloadMainThreadSeconds() {
        state_.reloadSelectedMeeting();
        executor_.runAll();
        const auto start = std::chrono::steady_clock::now();
        queue_.runUntilIdle();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    // The same, with the event loop's turn on which the pages render what changed.
    double reloadWithPagesSeconds() {
        state_.reloadSelectedMeeting();
        executor_.runAll();
        const auto start = std::chrono::steady_clock::now();
        queue_.runUntilIdle();
        QApplication::processEvents();
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

    void addSegment() {
        store_->commitSegments({reloadSegment(meeting_.id, 1, nextStartMs_, 3000)}, Segment::Channel::others,
                               nextStartMs_ + 3000);
        nextStartMs_ += 3000;
    }

    const Store& store() const { return *store_; }
    const Meeting& meeting() const { return meeting_; }
    app::AppState& state() { return state_; }

private:
    tamsel::testing::TemporaryDirectory folder_;
    platform::UserDefaults defaults_;
    platform::MainQueue queue_;
    platform::ManualExecutor executor_;
    std::shared_ptr<Store> store_;
    app::AppState state_;
    Meeting meeting_;
    std::int64_t nextStartMs_ = 0;
};

ReloadFixture& reloadFixture() {
    static ReloadFixture* const fixture = new ReloadFixture;
    return *fixture;
}

void BM_StoreMeetingRead(benchmark::State& state) {
    ReloadFixture& fixture = reloadFixture();
    for (auto _ : state) {
        benchmark::DoNotOptimize(fixture.store().meeting(fixture.meeting().id));
    }
}
BENCHMARK(BM_StoreMeetingRead)->Unit(benchmark::kMicrosecond);

void BM_ReloadEqualMainThread(benchmark::State& state) {
    ReloadFixture& fixture = reloadFixture();
    for (auto _ : state) {
        state.SetIterationTime(fixture.reloadMainThreadSeconds());
    }
}
BENCHMARK(BM_ReloadEqualMainThread)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_ReloadNewSegmentMainThread(benchmark::State& state) {
    ReloadFixture& fixture = reloadFixture();
    for (auto _ : state) {
        fixture.addSegment();
        state.SetIterationTime(fixture.reloadMainThreadSeconds());
    }
    state.counters["turns"] = static_cast<double>(fixture.state().selectedTurns.get().size());
}
// A fixed count, so the meeting grows by the same few segments on every run.
BENCHMARK(BM_ReloadNewSegmentMainThread)->UseManualTime()->Iterations(100)->Unit(benchmark::kMicrosecond);

void BM_ReloadNewSegmentWithPageMainThread(benchmark::State& state) {
    app::bench::ensureOffscreenBenchApplication();
    ReloadFixture& fixture = reloadFixture();
    app::MeetingPage page(fixture.state(), {}, *fixture.state().selectedMeeting.get(), std::nullopt, {});
    QApplication::processEvents();
    for (auto _ : state) {
        fixture.addSegment();
        state.SetIterationTime(fixture.reloadWithPagesSeconds());
    }
}
BENCHMARK(BM_ReloadNewSegmentWithPageMainThread)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMicrosecond);

// A recording meeting `minutes` long in a store of its own: a twelve-word segment every 5 seconds, the
// channels taking turns, each with its speaker turn; open on its page's transcript tab, shown, with the
// notepad following it.
class LiveFixture {
public:
    explicit LiveFixture(int minutes)
        : defaults_(folder_.path() / "defaults.json"),
          store_(std::make_shared<Store>(folder_.path() / "store")),
          state_(queue_, executor_, std::make_shared<platform::ManualClock>(), defaults_) {
        meeting_.id = platform::UUID::random();
        meeting_.startedAt = platform::Date::fromMillisecondsSince1970(1'700'000'000'000);
        meeting_.title = "Quarterly planning";
        meeting_.you.audioURL = folder_.path() / "you.wav";
        meeting_.others.audioURL = folder_.path() / "others.wav";
        store_->insert(meeting_);
        std::vector<Segment> segments;
        std::vector<SpeakerTurn> turns;
        for (int number = 0; number < minutes * 12; ++number) {
            segments.push_back(next());
            turns.push_back(SpeakerTurn{number % 3, segments.back().startMs, segments.back().endMs});
        }
        store_->commitSegments(segments, Segment::Channel::you, nextStartMs_);
        store_->replaceSpeakerTurns(turns, meeting_.id);
        state_.store.set(store_);
        state_.applyActiveMeeting(
            app::ActiveMeeting{meeting_.id, meeting_.title, meeting_.startedAt, Meeting::State::recording});
        state_.applySelection(app::WindowSelection::meeting(meeting_.id));
        state_.applyPageTab(app::PageTab::transcript);
        settle();
        page_ =
            std::make_unique<app::MeetingPage>(state_, app::WindowActions{}, *state_.selectedMeeting.get(),
                                               state_.activeMeeting.get(), std::function<void()>{});
        page_->resize(1100, 800);
        page_->show();
        QApplication::processEvents();
        app::bench::waitUntilTranscriptMeasured(*page_->transcript());
    }

    // Stores the next segment, as the transcriber does, and handles its live update as the coordinator
    // does: the home speech of the meeting starts afresh, then the page's meeting reloads, then the
    // notepad's. The event loop's turn after it renders what changed.
    void update(double& mainSeconds, double& workerSeconds) {
        const Segment segment = next();
        store_->commitSegments({segment}, segment.channel, nextStartMs_);
        mainSeconds = 0;
        workerSeconds = 0;
        const auto timed = [](auto&& work) {
            const auto start = std::chrono::steady_clock::now();
            work();
            return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        };
        mainSeconds += timed([&] {
            state_.speechCache.erase(meeting_.id);
            state_.refreshHomeSpeech();
            state_.reloadSelectedMeeting([this] { state_.reloadNotepadMeeting(meeting_.id); });
        });
        while (true) {
            std::size_t ran = 0;
            workerSeconds += timed([&] { ran += executor_.runAll(); });
            mainSeconds += timed([&] { ran += queue_.runUntilIdle(); });
            if (ran == 0) {
                break;
            }
        }
        loopSeconds_ = timed([] { QApplication::processEvents(); });
        mainSeconds += loopSeconds_;
    }

    // The main thread's share of the last update spent in the event loop's turn that renders it.
    double loopSeconds() const { return loopSeconds_; }

    std::size_t turnCount() const { return state_.selectedTurns.get().size(); }
    // The peer of the worker's share: the whole read each update cost before only the changes were read.
    double wholeReadSeconds() const {
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize(store_->meeting(meeting_.id));
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }

private:
    Segment next() {
        static const std::vector<std::string> words{"so",   "the",  "budget", "review", "is", "next",
                                                    "week", "okay", "and",    "then",   "we", "ship"};
        Segment segment = app::bench::spokenSegment(meeting_.id, number_++, nextStartMs_, 4'800, words);
        nextStartMs_ += 5'000;
        return segment;
    }

    void settle() {
        while (queue_.runUntilIdle() + executor_.runAll() > 0) {
        }
    }

    tamsel::testing::TemporaryDirectory folder_;
    platform::UserDefaults defaults_;
    platform::MainQueue queue_;
    platform::ManualExecutor executor_;
    std::shared_ptr<Store> store_;
    app::AppState state_;
    Meeting meeting_;
    int number_ = 0;
    std::int64_t nextStartMs_ = 0;
    std::unique_ptr<app::MeetingPage> page_;
    double loopSeconds_ = 0;
};

void BM_LiveMeetingUpdate(benchmark::State& state) {
    app::bench::ensureOffscreenBenchApplication();
    LiveFixture fixture(int(state.range(0)));
    double mainTotal = 0;
    double workerTotal = 0;
    double mainWorst = 0;
    double loopTotal = 0;
    double wholeReads = 0;
    for (auto _ : state) {
        double mainSeconds = 0;
        double workerSeconds = 0;
        fixture.update(mainSeconds, workerSeconds);
        mainTotal += mainSeconds;
        loopTotal += fixture.loopSeconds();
        workerTotal += workerSeconds;
        mainWorst = std::max(mainWorst, mainSeconds);
        state.SetIterationTime(mainSeconds + workerSeconds);
        state.PauseTiming();
        wholeReads += fixture.wholeReadSeconds();
        state.ResumeTiming();
    }
    const double updates = double(state.iterations());
    state.counters["main_ms"] = mainTotal / updates * 1e3;
    state.counters["main_worst_ms"] = mainWorst * 1e3;
    state.counters["main_loop_ms"] = loopTotal / updates * 1e3;
    state.counters["worker_ms"] = workerTotal / updates * 1e3;
    state.counters["whole_read_ms"] = wholeReads / updates * 1e3;
    state.counters["turns"] = double(fixture.turnCount());
}
// Minutes of meeting before the updates.
BENCHMARK(BM_LiveMeetingUpdate)
    ->Arg(10)
    ->Arg(180)
    ->Arg(720)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

} // namespace
