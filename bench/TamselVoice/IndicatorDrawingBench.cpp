// One animated frame of the indicator's drawing: the pill's finish material while listening at 300 × 36
// and the notch glow's two spots at 284 × 34, each with its own Gaussian blur, beside Qt's
// QGraphicsBlurEffect blurring an image of the same size once.

#include <QApplication>
#include <QGraphicsBlurEffect>
#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QPainter>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include "TamselVoice/Views/Indicator/GaussianBlur.h"
#include "TamselVoice/Views/Indicator/NotchIndicator.h"
#include "TamselVoice/Views/Indicator/PillFinish.h"
#include "bench/TamselVoice/OffscreenBenchApplication.h"

namespace {

void BM_PillFinishListeningFrame(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    QImage frame(300, 36, QImage::Format_ARGB32_Premultiplied);
    // Moves on by 0.016 s an iteration, about 60 frames a second, so each drawing is of a new
    // moment of the animation, as on screen.
    double time = 800000000.0;
    for (auto _ : state) {
        // Clears what the last iteration drew, so that translucent layers don't build up from
        // frame to frame. The clearing is part of the measured time.
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        tamsel::app::PillFinish::draw(painter, QSizeF(300, 36), 0.6, time, false);
        painter.end();
        time += 0.016;
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_PillFinishListeningFrame)->Unit(benchmark::kMicrosecond);

void BM_NotchGlowFrame(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    QImage frame(284, 34, QImage::Format_ARGB32_Premultiplied);
    tamsel::app::NotchListeningFrame listening = tamsel::app::NotchListeningFrame::still(-20);
    // Worked out once before the loop, so the time is that of drawing the spots and not of finding
    // them.
    std::vector<tamsel::app::NotchGlow::Spot> spots = listening.spots(284);
    for (auto _ : state) {
        frame.fill(Qt::black);
        QPainter painter(&frame);
        tamsel::app::NotchGlow::draw(painter, QSizeF(284, 34), spots);
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
}
BENCHMARK(BM_NotchGlowFrame)->Unit(benchmark::kMicrosecond);

// Our blur alone, on the same picture as Qt's below.
void BM_IndicatorGaussianBlur(benchmark::State& state) {
    tamsel::app::bench::ensureOffscreenBenchApplication();
    int width = int(state.range(0));
    int height = int(state.range(1));
    QImage source(width, height, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    {
        // The block ends the painter before `source` is copied or read.
        QPainter painter(&source);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 160, 40), 4.5));
        // Inset by 2 on each side. At 300 × 36 the rectangle is 296 × 32 with a corner radius of
        // 16, half its height, so its ends are full half circles. The Qt benchmark draws the same
        // shape; change both together.
        painter.drawRoundedRect(QRectF(2, 2, width - 4, height - 4), height / 2.0 - 2, height / 2.0 - 2);
    }
    for (auto _ : state) {
        // QImage shares its pixels until one side writes, so the blur's first write makes the real
        // copy and `source` stays sharp for the next iteration. That copy, 300 × 36 × 4 = 43,200
        // bytes at the larger size, is inside the measured time.
        QImage image = source;
        tamsel::app::gaussianBlur(image, 1.8);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height));
}
BENCHMARK(BM_IndicatorGaussianBlur)->Args({300, 36})->Args({284, 34})->Unit(benchmark::kMicrosecond);

// Qt's own blur of an image of the size given, at the radius the material's edge light uses.
void BM_QtGraphicsBlurEffect(benchmark::State& state) {
    // Has to come before the pixmap and the scene below, which need a running application object.
    tamsel::app::bench::ensureOffscreenBenchApplication();
    int width = int(state.range(0));
    int height = int(state.range(1));
    QImage source(width, height, QImage::Format_ARGB32_Premultiplied);
    source.fill(Qt::transparent);
    {
        QPainter painter(&source);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(255, 160, 40), 4.5));
        painter.drawRoundedRect(QRectF(2, 2, width - 4, height - 4), height / 2.0 - 2, height / 2.0 - 2);
    }
    QGraphicsScene scene;
    // The scene owns the item, and the item takes over the effect when it is set, so neither is
    // deleted here.
    auto* item = scene.addPixmap(QPixmap::fromImage(source));
    auto* blur = new QGraphicsBlurEffect;
    // 1.8 × 2.5 = 4.5: the 1.8 given to gaussianBlur above, scaled for Qt's radius.
    blur->setBlurRadius(1.8 * 2.5);
    blur->setBlurHints(QGraphicsBlurEffect::QualityHint);
    item->setGraphicsEffect(blur);
    QImage frame(width, height, QImage::Format_ARGB32_Premultiplied);
    for (auto _ : state) {
        frame.fill(Qt::transparent);
        QPainter painter(&frame);
        // Equal source and target rectangles keep the drawing at one to one. Left out, the source
        // would be the scene's own rectangle, and the picture could be scaled to fit.
        scene.render(&painter, QRectF(0, 0, width, height), QRectF(0, 0, width, height));
        painter.end();
        benchmark::DoNotOptimize(frame.constBits());
    }
    state.SetLabel(std::to_string(width) + " x " + std::to_string(height));
}
BENCHMARK(BM_QtGraphicsBlurEffect)->Args({300, 36})->Args({284, 34})->Unit(benchmark::kMicrosecond);

} // namespace
