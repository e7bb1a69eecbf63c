// A turn added to a live 3,000-turn transcript page, laid out and scrolled to on the offscreen
// platform, and a live meeting's update (a new segment and its turn) after 10 minutes, 3 hours and 12
// hours of segments, beside QPlainTextEdit::appendPlainText of the same text onto 3,000 paragraphs. And
// a meeting's page opened at those lengths until its first screen is painted, beside a QPlainTextEdit
// given the same text.
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include "TamselVoice/Views/Detail/TranscriptPage.h"
#include "bench/TamselVoice/MeasuredTranscript.h"
#include "bench/TamselVoice/OffscreenBenchApplication.h"
#include "bench/TamselVoice/SpokenSegment.h"

namespace {

constexpr int transcriptTurns = 3000;

tamsel::TranscriptTurn benchTurn(int index) {
    const auto channel = index % 2 == 0 ? tamsel::Segment::Channel::others : tamsel::Segment::Channel::you;
    return tamsel::TranscriptTurn{channel, std::nullopt, index * 8'000LL, index * 8'000LL + 6'000,
                                  "Turn " + std::to_string(index) +
                                      ": we went through the numbers again and agreed to ship the "
                                      "release on Thursday once the last review is done."};
}

void BM_TranscriptPageTurnAdded(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    tamsel::app::TranscriptPage page(nullptr, {});
    page.resize(1100, 800);
    page.show();
    tamsel::app::TranscriptPage::Inputs inputs;
    inputs.date = platform::Date::now();
    inputs.following = true;
    std::vector<tamsel::TranscriptTurn> turns;
    for (int index = 0; index < transcriptTurns; ++index) {
        turns.push_back(benchTurn(index));
    }
    inputs.durationMs = transcriptTurns * 8'000LL;
    page.setInputs({}, turns, inputs);
    QApplication::processEvents();
    tamsel::app::bench::waitUntilTranscriptMeasured(page);
    for (auto _ : state) {
        // As the app's state says it: the turns before the new one are those shown.
        inputs.turnsUnchanged = turns.size();
        turns.push_back(benchTurn(int(turns.size())));
        const auto start = std::chrono::steady_clock::now();
        page.setInputs({}, turns, inputs);
        // The layout and the scroll to the new last turn run on the next turn of the event loop.
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_TranscriptPageTurnAdded)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// A live meeting as the store gives it: a segment of twelve words every 5 seconds, the channels taking
// turns, each of the user's starting 300 ms before the call's last one ends, so that the echo search has
// words to compare; a turn per segment.
class LiveMeeting {
public:
    void addSegment() {
        static const std::vector<std::string> words{"so",   "the",  "budget", "review", "is", "next",
                                                    "week", "okay", "and",    "then",   "we", "ship"};
        const int number = int(segments_.size());
        const std::int64_t startMs = number * 5'000LL - (number % 2 == 0 && number > 0 ? 300 : 0);
        segments_.push_back(tamsel::app::bench::spokenSegment(meetingID_, number, startMs, 4'800, words));
        const tamsel::Segment& added = segments_.back();
        turns_.push_back(
            tamsel::TranscriptTurn{added.channel, std::nullopt, added.startMs, added.endMs, added.text});
    }

    const std::vector<tamsel::Segment>& segments() const { return segments_; }
    const std::vector<tamsel::TranscriptTurn>& turns() const { return turns_; }
    std::int64_t durationMs() const { return segments_.empty() ? 0 : segments_.back().endMs; }

private:
    platform::UUID meetingID_ = platform::UUID::random();
    std::vector<tamsel::Segment> segments_;
    std::vector<tamsel::TranscriptTurn> turns_;
};

void BM_TranscriptPageLiveUpdate(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    tamsel::app::TranscriptPage page(nullptr, {});
    page.resize(1100, 800);
    page.show();
    LiveMeeting meeting;
    const auto segmentCount = static_cast<int>(state.range(0) * 60 / 5);
    for (int index = 0; index < segmentCount; ++index) {
        meeting.addSegment();
    }
    tamsel::app::TranscriptPage::Inputs inputs;
    inputs.date = platform::Date::now();
    inputs.following = true;
    inputs.durationMs = meeting.durationMs();
    page.setInputs(meeting.segments(), meeting.turns(), inputs);
    QApplication::processEvents();
    tamsel::app::bench::waitUntilTranscriptMeasured(page);
    for (auto _ : state) {
        inputs.turnsUnchanged = meeting.turns().size();
        meeting.addSegment();
        inputs.durationMs = meeting.durationMs();
        const auto start = std::chrono::steady_clock::now();
        page.setInputs(meeting.segments(), meeting.turns(), inputs);
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    state.counters["segments"] = double(meeting.segments().size());
}
// Minutes of meeting before the updates.
BENCHMARK(BM_TranscriptPageLiveUpdate)
    ->Arg(10)
    ->Arg(180)
    ->Arg(720)
    ->UseManualTime()
    ->Iterations(100)
    ->Unit(benchmark::kMillisecond);

void BM_PlainTextEditParagraphAppended(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    QPlainTextEdit editor;
    editor.resize(1100, 800);
    editor.show();
    for (int index = 0; index < transcriptTurns; ++index) {
        editor.appendPlainText(QString::fromStdString(benchTurn(index).text));
    }
    QApplication::processEvents();
    int next = transcriptTurns;
    for (auto _ : state) {
        const QString text = QString::fromStdString(benchTurn(next++).text);
        const auto start = std::chrono::steady_clock::now();
        editor.appendPlainText(text);
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_PlainTextEditParagraphAppended)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

// Made, given the meeting, shown and painted once; the next turn of the event loop paints the first screen.
void BM_TranscriptPageOpened(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    LiveMeeting meeting;
    for (int index = 0; index < static_cast<int>(state.range(0) * 60 / 5); ++index) {
        meeting.addSegment();
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto page = std::make_unique<tamsel::app::TranscriptPage>(nullptr, std::function<void()>{});
        page->resize(1100, 800);
        tamsel::app::TranscriptPage::Inputs inputs;
        inputs.date = platform::Date::now();
        inputs.durationMs = meeting.durationMs();
        page->setInputs(meeting.segments(), meeting.turns(), inputs);
        page->show();
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        page.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
    state.counters["turns"] = double(meeting.turns().size());
}
BENCHMARK(BM_TranscriptPageOpened)
    ->Arg(10)
    ->Arg(180)
    ->Arg(720)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The peer: each turn's label, time and text as lines of one plain text.
void BM_PlainTextEditOpened(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    LiveMeeting meeting;
    for (int index = 0; index < static_cast<int>(state.range(0) * 60 / 5); ++index) {
        meeting.addSegment();
    }
    QString text;
    for (const tamsel::TranscriptTurn& turn : meeting.turns()) {
        text += QString::fromStdString(turn.label() + "  " + tamsel::Transcript::mmss(turn.startMs) + "\n" +
                                       turn.text + "\n");
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto editor = std::make_unique<QPlainTextEdit>();
        editor->resize(1100, 800);
        editor->setPlainText(text);
        editor->show();
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        editor.reset();
        QApplication::processEvents();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_PlainTextEditOpened)
    ->Arg(10)
    ->Arg(180)
    ->Arg(720)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

} // namespace
