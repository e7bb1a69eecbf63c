// One frame of the painted page header at 1440 × 360 (picture scaled to fill, dark overlay, fade),
// beside Qt drawing the decoded picture unscaled: the cost the header adds over a plain blit.

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

#include "TamselVoice/State/Design/DaylightPaint.h"
#include "TamselVoice/Views/Design/DaylightPaintView.h"
#include "bench/TamselVoice/OffscreenBenchApplication.h"

namespace {

// 2026-12-17 18:30 in the machine's zone or thereabouts: any band will do, the pictures are alike.
const platform::Date benchDate = platform::Date::fromSecondsSince1970(1797465600.0 + 18.5 * 3600);

void BM_DaylightPaintFrame(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    auto appearance = state.range(0) != 0 ? tamsel::app::Appearance::dark : tamsel::app::Appearance::light;
    QImage frame(1440, 360, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        tamsel::app::DaylightPaintView::paint(painter, QRectF(0, 0, 1440, 360),
                                              tamsel::app::SidebarSection::home, benchDate, true, appearance);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(appearance == tamsel::app::Appearance::dark ? "dark" : "light");
}
BENCHMARK(BM_DaylightPaintFrame)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_QtDrawImageUnscaled(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    QString key = QString::fromStdString(
        tamsel::app::DaylightPaint::pictureKey(tamsel::app::SidebarSection::home, benchDate));
    QImage picture = tamsel::app::DaylightPaintView::picture(key);
    QImage frame(1440, 360, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        QPainter painter(&frame);
        painter.drawImage(QPointF(0, 0), picture);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(QString("%1 x %2").arg(picture.width()).arg(picture.height()).toStdString());
}
BENCHMARK(BM_QtDrawImageUnscaled)->Unit(benchmark::kMicrosecond);

} // namespace
