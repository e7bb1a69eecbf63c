// One line of a page cut to its width, as the home page's recent captures lay out a dictation: made, asked
// for its size and laid out at 600 points. A sentence beside an hour of dictation: the long text should
// cost about what the sentence does.

#include <QLabel>
#include <QString>
#include <QWidget>

#include <benchmark/benchmark.h>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Pages/PageText.h"
#include "bench/TamselVoice/OffscreenBenchApplication.h"

namespace {

QString spokenWords(int words) {
    QString text;
    for (int word = 0; word < words; ++word) {
        text += QStringLiteral("word ");
    }
    return text;
}

void BM_ElidedPageLabelLayout(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    const QString text = spokenWords(int(state.range(0)));
    QWidget parent;
    for (auto _ : state) {
        QLabel* label = tamsel::app::elidedPageLabel(text, tamsel::app::Fonts::system(15),
                                                     tamsel::app::Palette::t1, &parent);
        benchmark::DoNotOptimize(label->sizeHint());
        label->resize(600, label->sizeHint().height());
        benchmark::DoNotOptimize(label->text().size());
        delete label;
    }
    state.SetLabel(std::to_string(text.size()) + " characters");
}
// A sentence, and about an hour of speech at 150 words a minute.
BENCHMARK(BM_ElidedPageLabelLayout)->Arg(12)->Arg(9'000)->Unit(benchmark::kMillisecond);

} // namespace
