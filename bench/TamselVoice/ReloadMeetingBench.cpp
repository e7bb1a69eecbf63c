// Reloading the open meeting after a live update: the main-thread part of the reload (comparing what
// came back, and on a change rebuilding the transcript turns), alone and with the meeting's page (not
// shown) taking the reload in, beside the store read the worker does.
#include <QApplication>

#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include "Core/Store/Store.h"
#include "Platform/Concurrency/MainQueue.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Platform/Testing/ManualClock.h"
#include "Platform/Testing/ManualExecutor.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/Views/Detail/MeetingPage.h"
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

} // namespace
