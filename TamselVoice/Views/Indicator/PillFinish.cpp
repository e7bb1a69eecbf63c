/*
 * Paints the glossy capsule behind a pill row and the band of light that sweeps across one, both
 * as functions of size and time. A change of phase or reduce-motion goes through updateTimer,
 * which runs the timer only for a moving picture, and each tick asks for a repaint. paintEvent
 * then reads IndicatorFrameClock, turns the phase into a target energy, passes that through light_
 * and gives the result to the static draw. The draw functions keep nothing from one frame to the
 * next.
 */
#include "TamselVoice/Views/Indicator/PillFinish.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <utility>

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Views/Indicator/GaussianBlur.h"

namespace tamsel::app {
namespace {

QColor finishRgb(int red, int green, int blue, double opacity = 1) {
    return QColor::fromRgbF(float(red / 255.0), float(green / 255.0), float(blue / 255.0), float(opacity));
}

// The fixed gradients' stops, built once for the process.
struct FinishStops {
    QGradientStops base{{0, finishRgb(49, 49, 51)},
                        {0.3, finishRgb(29, 29, 31)},
                        {0.74, finishRgb(12, 12, 14)},
                        {1, finishRgb(21, 19, 19)}};
    QGradientStops sheen{{0, finishRgb(255, 255, 255, 0.11)}, {1, finishRgb(255, 255, 255, 0)}};
    QGradientStops rimLight{{0, finishRgb(255, 255, 255, 0.22)},
                            {0.35, finishRgb(255, 255, 255, 0)},
                            {1, finishRgb(220, 195, 160, 0.045)}};
    QGradientStops hairline{{0, finishRgb(255, 255, 255, 0)},
                            {0.5, finishRgb(255, 255, 255, 0.13)},
                            {1, finishRgb(255, 255, 255, 0)}};
    QGradientStops edge{{0, finishRgb(255, 231, 190, 0.97)},
                        {0.12, finishRgb(255, 195, 115, 0.97)},
                        {0.36, finishRgb(255, 155, 41, 0.8)},
                        {0.7, finishRgb(240, 111, 26, 0.2)},
                        {1, finishRgb(240, 111, 26, 0)}};
    QGradientStops reflection{{0, finishRgb(255, 236, 205, 0)},
                              {0.5, finishRgb(255, 236, 205, 0.065)},
                              {1, finishRgb(255, 236, 205, 0)}};
};

// Built on the first call and shared by all later ones. Only the glow is missing here, because its
// opacities depend on the energy and are computed for each frame.
const FinishStops& finishStops() {
    static const FinishStops stops;
    return stops;
}

// An elliptical radial gradient: centred at `centre`, radius `radius` across and `radius * squash` down.
QBrush ellipticalBrush(const QGradientStops& stops, QPointF centre, double radius, double squash) {
    QRadialGradient gradient(QPointF(0, 0), radius);
    gradient.setStops(stops);
    QBrush brush(gradient);
    // The scale applies before the translation, so the circle is flattened about its own centre
    // and then moved to `centre`. In the other order the centre's y would be squashed too.
    brush.setTransform(QTransform::fromTranslate(centre.x(), centre.y()).scale(1, squash));
    return brush;
}

QBrush linearBrush(const QGradientStops& stops, QPointF from, QPointF to) {
    QLinearGradient gradient(from, to);
    gradient.setStops(stops);
    return QBrush(gradient);
}

// Turns the stroke into a closed shape, so that a band of the given width can be filled with a
// brush. The band lies half on each side of `path`.
QPainterPath outlineOf(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(path);
}

double finishDevicePixelRatio(const QPainter& painter) {
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

namespace {

// Holds the replacement clock for all indicator frames; null means that the continuous clock is
// used.
std::shared_ptr<const platform::Clock>& indicatorFrameClock() {
    static std::shared_ptr<const platform::Clock> clock;
    return clock;
}

} // namespace

platform::Clock::TimePoint IndicatorFrameClock::now() {
    if (const std::shared_ptr<const platform::Clock>& clock = indicatorFrameClock()) {
        return clock->now();
    }
    return platform::ContinuousClock::shared()->now();
}

void IndicatorFrameClock::use(std::shared_ptr<const platform::Clock> clock) {
    indicatorFrameClock() = std::move(clock);
}

// Seconds since the clock's own epoch, not since an animation began. Code that needs a start, such
// as the sweep, must subtract it first.
double IndicatorFrameClock::seconds(platform::Clock::TimePoint date) {
    return std::chrono::duration<double>(date.time_since_epoch()).count();
}

PillFinish::PillFinish(QWidget* parent) : QWidget(parent) {
    // The finish is only a backdrop, so mouse events pass through it instead of stopping here.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
}

double PillFinish::levelTarget(float level) {
    // Maps the 36 dB from -48 to -12 linearly onto 0 to 1: -30 dB gives 18 / 36 = 0.5, and the
    // default level of -160 clamps to 0.
    return std::clamp((double(level) + 48) / 36, 0.0, 1.0);
}

double PillFinish::workingTarget(double time) {
    // Two sines with periods of 2.3 s and 3.7 s drift against each other, so the breathing does
    // not look like a plain loop. The result stays within 0.45 ± 0.11, that is 0.34 to 0.56.
    return 0.45 + 0.065 * std::sin(2 * std::numbers::pi * time / 2.3) +
           0.045 * std::sin(2 * std::numbers::pi * time / 3.7);
}

void PillFinish::setPhase(Phase phase) {
    // Listening compares by level, so a new level counts as a change and repaints, while the same
    // level again does nothing.
    if (phase == phase_) {
        return;
    }
    phase_ = phase;
    updateTimer();
    update();
}

void PillFinish::setReduceMotion(bool reduceMotion) {
    reduceMotion_ = reduceMotion;
    updateTimer();
    update();
}

void PillFinish::updateTimer() {
    bool moving = !reduceMotion_ && !std::holds_alternative<Still>(phase_);
    // An active timer is left alone: starting it again would restart its 16 ms interval, and
    // levels arriving faster than that could hold back every tick.
    if (moving && !timer_.isActive()) {
        timer_.start();
    } else if (!moving) {
        timer_.stop();
    }
}

void PillFinish::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QSizeF size = this->size();
    if (std::holds_alternative<Still>(phase_)) {
        draw(painter, size, std::nullopt, std::nullopt, false);
        return;
    }
    const auto* listening = std::get_if<Listening>(&phase_);
    // With reduce motion the energy is the target itself, or the middle of the breathing range
    // while working. No time is passed, so nothing wobbles or sweeps, and light_ is left
    // untouched.
    if (reduceMotion_) {
        draw(painter, size, listening ? levelTarget(listening->level) : 0.45, std::nullopt,
             listening == nullptr);
        return;
    }
    platform::Clock::TimePoint date = IndicatorFrameClock::now();
    double time = IndicatorFrameClock::seconds(date);
    // light_ carries state from frame to frame and is stepped with the frame's date, so the same
    // date must serve both the step and the sines.
    double energy = light_.step(listening ? levelTarget(listening->level) : workingTarget(time), date);
    draw(painter, size, energy, time, listening == nullptr);
}

// Layers go from back to front: base, sheen, glow, reflection, rim, edge light, hairline. Without
// `energy` the glow, reflection and edge light are left out; without `time` the reflection is left
// out and the edge light stays centred.
void PillFinish::draw(QPainter& painter, const QSizeF& size, std::optional<double> energy,
                      std::optional<double> time, bool working) {
    const FinishStops& stops = finishStops();
    double w = size.width();
    double h = size.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath outer = capsulePath(QRectF(0, 0, w, h));
    // Inset by 0.8 so that the 0.8-wide rim pen, centred on this path, covers 0.4 to 1.2 from the
    // border and is not cut by the clip.
    QPainterPath inner = capsulePath(QRectF(0.8, 0.8, w - 1.6, h - 1.6));
    painter.setClipPath(outer);
    painter.fillPath(outer, linearBrush(stops.base, {0, 0}, {0, h}));
    painter.fillPath(outer, ellipticalBrush(stops.sheen, {w / 2, 0}, 0.55 * w, 0.3));

    if (energy) {
        double e = *energy;
        QGradientStops glow{{0, finishRgb(255, 157, 38, 0.08 + 0.14 * e)},
                            {0.6, finishRgb(255, 145, 22, 0.035 + 0.05 * e)},
                            {1, finishRgb(255, 145, 22, 0)}};
        // Dividing the squash by `w` cancels the width in the radius, so the glow reaches 0.64 *
        // 15.01, about 9.6 points up from its centre, however wide the pill is.
        painter.fillPath(outer, ellipticalBrush(glow, {w / 2, h + 2}, 0.64 * w, 15.01 / w));
        if (working && time) {
            double r = std::fmod(*time, 2.0);
            // The band's centre runs from -40 to w + 40 in two seconds. With a half-width of 25 it
            // starts and ends outside the capsule, so the jump back is not seen.
            double c = (w + 80) * (r / 2) - 40;
            painter.save();
            // Shears the band so that its lower end leans left by 0.3 of the height. The filled
            // rectangle is wider than the pill to keep both sides covered after the shear.
            painter.setTransform(QTransform(1, 0, -0.3, 1, 0, 0), true);
            painter.fillRect(QRectF(-40, 0, w + 100, h),
                             linearBrush(stops.reflection, {c - 25, 0}, {c + 25, 0}));
            painter.restore();
        }
    }

    QPen rim(linearBrush(stops.rimLight, {0, 0}, {0, h}), 0.8);
    painter.strokePath(inner, rim);

    if (energy) {
        double e = *energy;
        double wobble = time ? 1.7 * std::sin(0.73 * *time) + 1.1 * std::sin(1.13 * *time) : 0;
        QPointF centre(w / 2 + wobble, h - 0.9);
        // The lit stretch of the edge widens with the energy, from 0.24 to 0.99 of the width as
        // the radius. Its height is again independent of the width: about 5.3 points at energy 0
        // and 21.9 at 1.
        double radius = w * (0.24 + 0.75 * e);
        QBrush edge = ellipticalBrush(stops.edge, centre, radius, 22.12 / w);
        double ratio = finishDevicePixelRatio(painter);
        // The edge light's layer: a soft blurred band under a crisp line.
        QImage layer = layerImage(size, ratio);
        {
            QImage halo = layerImage(size, ratio);
            QPainter haloPainter(&halo);
            haloPainter.setRenderHint(QPainter::Antialiasing);
            haloPainter.fillPath(outlineOf(inner, 4.5), edge);
            // Painting on the halo must end before its pixels are blurred. The enclosing block
            // likewise ends layerPainter before `layer` is drawn.
            haloPainter.end();
            gaussianBlur(halo, 1.8);
            QPainter layerPainter(&layer);
            layerPainter.setRenderHint(QPainter::Antialiasing);
            layerPainter.setOpacity(0.65);
            layerPainter.drawImage(QPointF(0, 0), halo);
            layerPainter.setOpacity(0.9);
            layerPainter.fillPath(outlineOf(inner, 1.25), edge);
        }
        painter.save();
        // Halo and line are merged in `layer` first, so this opacity dims them as one picture.
        // Multiplying by the painter's own opacity keeps any fade the caller has set.
        painter.setOpacity(painter.opacity() * (0.72 + 0.28 * e));
        painter.drawImage(QPointF(0, 0), layer);
        painter.restore();
    }

    QPen hairline(linearBrush(stops.hairline, {0.15 * w, 0}, {0.85 * w, 0}), 0.6);
    painter.setPen(hairline);
    painter.drawLine(QPointF(0.15 * w, 1.4), QPointF(0.85 * w, 1.4));
    painter.restore();
}

void PillSweep::draw(QPainter& painter, const QRectF& bounds, double time) {
    double w = bounds.width();
    double h = bounds.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    double bandWidth = 2.2 * w;
    // One pass takes 1.15 s. std::fmod keeps the sign of its first argument, so a negative time
    // needs the correction below: -0.23 s gives -0.2, which becomes 0.8.
    double progress = std::fmod(time, 1.15) / 1.15;
    if (progress < 0) {
        progress += 1;
    }
    // The centre moves from -0.34 w to 2.54 w. Only the stops from 0.28 to 0.72 are lit, about
    // 0.48 w on each side, so the light just reaches into the left end at the start. It has left
    // on the right after about 63 % of the pass, and the rest is a pause.
    double centreX = -0.34 * w + progress * (2.54 * w + 0.34 * w);
    QRectF band(bounds.x() + centreX - bandWidth / 2, bounds.y(), bandWidth, h);
    // The gradient's axis tilted by 10 degrees in the band's unit square.
    double c = std::cos(10 * std::numbers::pi / 180);
    double s = std::sin(10 * std::numbers::pi / 180);
    // `q` scales the axis so that it spans the band, and `dx` and `dy` are half its extent in unit
    // coordinates. For bounds of 100 by 36 they are about 0.51 and -0.015, so the axis rises
    // slightly to the right.
    double q = (bandWidth * c + h * s) / (2 * (bandWidth * bandWidth * c * c + h * h * s * s));
    double dx = bandWidth * q * c;
    double dy = -h * q * s;
    QPointF from(band.x() + (0.5 - dx) * bandWidth, band.y() + (0.5 - dy) * h);
    QPointF to(band.x() + (0.5 + dx) * bandWidth, band.y() + (0.5 + dy) * h);
    QLinearGradient gradient(from, to);
    gradient.setStops({{0, finishRgb(255, 236, 205, 0)},
                       {0.28, finishRgb(255, 236, 205, 0)},
                       {0.5, finishRgb(255, 236, 205, 0.42)},
                       {0.72, finishRgb(255, 236, 205, 0)},
                       {1, finishRgb(255, 236, 205, 0)}});
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps a clip the caller has already set, where the default would replace it.
    painter.setClipPath(capsulePath(bounds), Qt::IntersectClip);
    painter.setCompositionMode(QPainter::CompositionMode_Screen);
    painter.fillRect(band, QBrush(gradient));
    painter.restore();
}

} // namespace tamsel::app
