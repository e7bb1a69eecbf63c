// A turn added to a live 3,000-turn transcript page, laid out and scrolled to on the offscreen
// platform, beside QPlainTextEdit::appendPlainText of the same text onto 3,000 paragraphs.
#include <chrono>
#include <string>
#include <vector>

#include <QApplication>
#include <QPlainTextEdit>

#include <benchmark/benchmark.h>

#include "TamselVoice/Views/Detail/TranscriptPage.h"
#include "bench/TamselVoice/OffscreenBenchApplication.h"

namespace {

constexpr int transcriptTurns = 3000;

tamsel::Transcript::Turn benchTurn(int index) {
    const auto channel = index % 2 == 0 ? tamsel::Segment::Channel::others : tamsel::Segment::Channel::you;
    return tamsel::Transcript::Turn{channel, std::nullopt, index * 8'000LL, index * 8'000LL + 6'000,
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
    for (int index = 0; index < transcriptTurns; ++index) {
        inputs.turns.push_back(benchTurn(index));
    }
    inputs.durationMs = transcriptTurns * 8'000LL;
    page.setInputs(inputs);
    QApplication::processEvents();
    for (auto _ : state) {
        inputs.turns.push_back(benchTurn(int(inputs.turns.size())));
        const auto start = std::chrono::steady_clock::now();
        page.setInputs(inputs);
        // The layout and the scroll to the new last turn run on the next turn of the event loop.
        QApplication::processEvents();
        state.SetIterationTime(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}
BENCHMARK(BM_TranscriptPageTurnAdded)->UseManualTime()->Iterations(200)->Unit(benchmark::kMillisecond);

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

} // namespace
