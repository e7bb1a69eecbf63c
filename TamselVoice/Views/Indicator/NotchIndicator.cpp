/*
 * Paints the dictation state as a black shape around the camera notch, with glow, bars, symbols
 * and hands-free buttons. `setDictation` stores a state and `arrange` brings the buttons, the
 * sweep's start and the timer in line with it; the timer only asks for repaints. `paintEvent` then
 * works out each frame from the state and the clock. A moving listening frame also advances the
 * stored light and waveform, so painting is not free of side effects there. Positions come from
 * the screen geometry through `placed`.
 */
#include "TamselVoice/Views/Indicator/NotchIndicator.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <numbers>

#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QRadialGradient>

#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Indicator/GaussianBlur.h"
#include "TamselVoice/Views/Indicator/PillBars.h"
#include "TamselVoice/Views/Indicator/PillFinish.h"

namespace tamsel::app {
namespace {

QColor notchRgb(double red, double green, double blue, double opacity = 1) {
    return QColor::fromRgbF(float(red), float(green), float(blue), float(opacity));
}

const QGradientStops& notchGlowStops() {
    // The last two stops share one colour and differ only in alpha, so the light fades without
    // shifting hue, and past the radius it stays transparent.
    static const QGradientStops stops{{0, notchRgb(1, 0.94, 0.81)},
                                      {0.1, notchRgb(1, 0.81, 0.55)},
                                      {0.25, notchRgb(1, 0.6, 0.26, 0.8)},
                                      {0.5, notchRgb(0.96, 0.48, 0.16, 0.16)},
                                      {1, notchRgb(0.96, 0.48, 0.16, 0)}};
    return stops;
}

QPainterPath notchOutline(const QPainterPath& path, double width) {
    QPainterPathStroker stroker;
    // The width is split evenly about the path: 1.25 covers 0.625 on each side. Flat caps stop the
    // outline exactly at the path's open ends.
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::FlatCap);
    stroker.setJoinStyle(Qt::MiterJoin);
    stroker.setMiterLimit(10);
    return stroker.createStroke(path);
}

// A rectangle whose top corners are square and whose bottom corners are rounded by `radius`.
QPainterPath bottomRoundedRect(const QRectF& rect, double radius) {
    // Limited to half the shorter side so that the two corner curves cannot overlap.
    double r = std::clamp(radius, 0.0, std::min(rect.width(), rect.height()) / 2);
    QPainterPath path;
    path.moveTo(rect.topLeft());
    path.lineTo(rect.topRight());
    path.lineTo(rect.right(), rect.bottom() - r);
    path.quadTo(rect.bottomRight(), QPointF(rect.right() - r, rect.bottom()));
    path.lineTo(rect.left() + r, rect.bottom());
    path.quadTo(rect.bottomLeft(), QPointF(rect.left(), rect.bottom() - r));
    path.closeSubpath();
    return path;
}

double notchHeight(double pillHeight) {
    // Maps the pill's bar range onto the notch's: 3.2 becomes 3, and 20 becomes 16.8 * 14 / 16.8 +
    // 3 = 17.
    return (pillHeight - 3.2) * 14 / 16.8 + 3;
}

double notchTarget(float level) {
    // Linear between two levels: -48 and below give 0, -30 gives 0.5, -12 and above give 1.
    return std::clamp((double(level) + 48) / 36, 0.0, 1.0);
}

double notchPixelRatio(const QPainter& painter) {
    // A painter that is not active has no device; 1 is used then.
    return painter.device() != nullptr ? painter.device()->devicePixelRatioF() : 1.0;
}

} // namespace

// Draws from the painter's origin, so callers first translate to the silhouette's top left corner.
void NotchGlow::draw(QPainter& painter, const QSizeF& size, const std::vector<Spot>& spots) {
    double w = size.width();
    double h = size.height();
    if (w <= 0 || h <= 0) {
        return;
    }
    QPainterPath rim;
    rim.moveTo(0.8, 0);
    rim.lineTo(0.8, h - 11);
    rim.quadTo(QPointF(0.8, h - 0.8), QPointF(11, h - 0.8));
    rim.lineTo(w - 11, h - 0.8);
    rim.quadTo(QPointF(w - 0.8, h - 0.8), QPointF(w - 0.8, h - 11));
    rim.lineTo(w - 0.8, 0);
    QPainterPath ring;
    ring.addRect(QRectF(0, 0, w, h));
    // With the odd-even rule this inner shape is cut out of the rectangle, leaving a band 4 wide
    // at the sides and 2 high at the bottom. It reaches above the top edge, so no band remains
    // there.
    ring.addPath(bottomRoundedRect(QRectF(4, -1, w - 8, h - 1), 7));
    ring.setFillRule(Qt::OddEvenFill);
    QPainterPath thin = notchOutline(rim, 1.25);
    QPainterPath wide = notchOutline(rim, 4.5);
    double ratio = notchPixelRatio(painter);

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    // Intersecting keeps the silhouette clip set in `paintEvent`; replacing it would let light
    // spill past the rounded corners.
    painter.setClipPath(ring, Qt::IntersectClip);
    for (const Spot& spot : spots) {
        // Written as a negation so that a NaN opacity is skipped too.
        if (!(spot.opacity > 0)) {
            continue;
        }
        QRadialGradient gradient(QPointF(0, 0), spot.radius);
        gradient.setStops(notchGlowStops());
        QBrush shading(gradient);
        // The gradient is a circle around the origin; the scale applies first and squashes it,
        // then the translation moves it to the bottom edge. A radius of 100 with aspect 0.55
        // reaches 100 across and 55 down.
        shading.setTransform(QTransform::fromTranslate(spot.x, h - 1).scale(1, spot.aspect));
        // Halo and line are combined at full strength here, so the spot's opacity applies once to
        // the finished picture rather than to each part.
        QImage layer = layerImage(size, ratio);
        {
            QImage halo = layerImage(size, ratio);
            QPainter haloPainter(&halo);
            haloPainter.setRenderHint(QPainter::Antialiasing);
            haloPainter.fillPath(wide, shading);
            // Painting must end before the blur rewrites the halo's pixels.
            haloPainter.end();
            gaussianBlur(halo, 1.8);
            // This painter ends with the block, before `layer` is itself drawn.
            QPainter layerPainter(&layer);
            layerPainter.setRenderHint(QPainter::Antialiasing);
            layerPainter.setOpacity(0.65);
            layerPainter.drawImage(QPointF(0, 0), halo);
            layerPainter.setOpacity(1);
            layerPainter.fillPath(thin, shading);
        }
        painter.save();
        // Multiplied into the painter's own opacity, so a fade set by the caller still counts.
        painter.setOpacity(painter.opacity() * std::min(spot.opacity, 1.0));
        painter.drawImage(QPointF(0, 0), layer);
        painter.restore();
    }
    painter.restore();
}

NotchListeningFrame NotchListeningFrame::still(float level) {
    NotchListeningFrame frame;
    frame.energy = notchTarget(level);
    for (int i = 2; i <= 6; ++i) {
        // Distance from the middle bar lowers the height: the middle has g = 0 and gets the full
        // 17 at energy 1, while the outermost have g of about 0.39 and get about 15.5.
        double g = std::pow(std::abs(i - 4) * 0.25, 1.35);
        double pill = frame.energy * 16.8 * ((1 - g) * 0.28 + 0.72) + 3.2;
        frame.heights[std::size_t(i - 2)] = notchHeight(pill);
    }
    return frame;
}

NotchListeningFrame NotchListeningFrame::moving(float level, platform::Clock::TimePoint date, MicLight& light,
                                                PillWaveform& waveform) {
    NotchListeningFrame frame;
    // Steps the caller's light and waveform, so call this once per frame drawn. The light takes
    // the 0 to 1 target, the waveform the raw level.
    frame.energy = light.step(notchTarget(level), date);
    auto pill = waveform.heights(level, date);
    for (std::size_t i = 0; i < frame.heights.size(); ++i) {
        frame.heights[i] = notchHeight(pill[i + 2]);
    }
    // Swings 4 either way, about once every 3.9 seconds.
    frame.drift = std::sin(IndicatorFrameClock::seconds(date) * 1.6) * 4;
    return frame;
}

std::vector<NotchGlow::Spot> NotchListeningFrame::spots(double width) const {
    // Sizes are laid out for a width of 281 and scale with it. There, without drift, energy 0 puts
    // a spot at 24 with radius 30, and energy 1 at 70 with radius 145.
    double s = width / 281;
    double x = (energy * 46 + 24 + drift) * s;
    double radius = (energy * 115 + 30) * s;
    double opacity = energy * 0.92 + 0.08;
    // Measuring the second spot from the right edge makes drift move the two in opposite
    // directions.
    return {{x, radius, 0.55, opacity}, {width - x, radius, 0.55, opacity}};
}

// Without a time, the spot rests in the middle, the star is opaque and the dots sit level at
// opacity 0.6 * 0.5 + 0.5 = 0.8.
NotchEnhancingFrame NotchEnhancingFrame::at(double width, std::optional<double> time) {
    NotchEnhancingFrame frame;
    frame.spotX = width * 0.5;
    if (time) {
        // Sweeps from 0.08 of the width at time 0 to 0.92 at 1.4 seconds, and back by 2.8.
        frame.spotX += std::cos(*time * std::numbers::pi / 1.4) * (width * -0.42);
        frame.starOpacity = std::cos(*time * 2 * std::numbers::pi / 1.5) * 0.21 + 0.79;
    }
    for (std::size_t i = 0; i < 3; ++i) {
        double f = 0.6;
        if (time) {
            // Each dot runs the same 1.15 second cycle, 0.14 seconds behind the one before. `fmod`
            // keeps the sign, so early times go negative and need the wrap: dot 1 at time 0 gives
            // -0.12, then 0.88.
            double p = std::fmod(*time - 0.14 * double(i), 1.15) / 1.15;
            if (p < 0) {
                p += 1;
            }
            // Rises to 1 at 0.32 of the cycle, falls to 0 at 0.65 and rests for the remainder; the
            // next line eases both ends of each slope.
            double h = p < 0.32 ? p / 0.32 : (p < 0.65 ? (0.65 - p) / 0.33 : 0);
            f = h * h * (3 - 2 * h);
        }
        frame.dotOpacity[i] = f * 0.5 + 0.5;
        // Negative is upward in widget coordinates, so a dot lifts by up to 3 as it brightens.
        frame.dotOffset[i] = time ? -3 * f : 0;
    }
    return frame;
}

NotchButton::NotchButton(HandsFreeAction action, std::function<void(HandsFreeAction)> press, QWidget* parent)
    : QAbstractButton(parent), action_(action) {
    bool finishes = action == HandsFreeAction::finish;
    setAccessibleName(finishes ? "Finish dictation" : "Cancel dictation");
    setObjectName(finishes ? "dictation-finish" : "dictation-cancel");
    setFixedSize(22, 22);
    // Clicking the button leaves keyboard focus where it was.
    setFocusPolicy(Qt::NoFocus);
    // Makes Qt repaint on enter and leave, which `paintEvent` needs because it reads
    // `underMouse()`.
    setAttribute(Qt::WA_Hover);
    connect(this, &QAbstractButton::clicked, this, [this, press = std::move(press)] {
        if (press) {
            press(action_);
        }
    });
}

void NotchButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    if (underMouse()) {
        painter.fillPath(roundedRectanglePath(QRectF(0, 0, 22, 22), 5), QColor(255, 255, 255, 31));
    }
    bool finishes = action_ == HandsFreeAction::finish;
    Symbols::draw(painter, finishes ? "checkmark" : "xmark", QRectF(6, 6, 10, 10), Qt::white);
}

NotchIndicator::NotchIndicator(DictationState dictation, NotchGeometry geometry, bool reduceMotion,
                               std::function<void(HandsFreeAction)> pressHandsFree, QWidget* parent)
    : QWidget(parent), dictation_(std::move(dictation)), geometry_(geometry), reduceMotion_(reduceMotion),
      pressHandsFree_(std::move(pressHandsFree)) {
    setAccessibleName("Recording indicator");
    setFixedSize(sizeHint());
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Comes last because it relies on the stored state and geometry and may start the timer.
    arrange();
}

QSize NotchIndicator::sizeHint() const {
    return QSize(int(geometry_.panelFrame.width), int(geometry_.panelFrame.height));
}

QRectF NotchIndicator::placed(const platform::Rect& rect) const {
    platform::Rect local = geometry_.local(rect);
    // These shifts carry the silhouette's offset inside the panel into the result. The top gap is
    // taken between the `maxY` values because the screen's y grows upward while the widget's grows
    // downward.
    double leading = geometry_.silhouette.minX() - geometry_.panelFrame.minX();
    double top = geometry_.panelFrame.maxY() - geometry_.silhouette.maxY();
    return QRectF(local.x + leading, local.y + top, local.width, local.height);
}

void NotchIndicator::setDictation(DictationState dictation) {
    // Must be read before the move below replaces the state. Level updates within one episode then
    // keep the smoothing built up so far.
    bool wasListening = dictation_.get<DictationState::Listening>() != nullptr;
    dictation_ = std::move(dictation);
    if (!wasListening && dictation_.get<DictationState::Listening>() != nullptr) {
        light_ = MicLight();
        waveform_ = PillWaveform();
    }
    arrange();
    // Needed even with the timer in use, since it is stopped under reduce motion and in states
    // without animation.
    update();
}

// Can run after every state change: it acts only on differences, so repeated hands-free updates
// keep the same buttons and a press in progress survives.
void NotchIndicator::arrange() {
    const auto* listening = dictation_.get<DictationState::Listening>();
    bool handsFree = listening != nullptr && listening->handsFree;
    if (handsFree && cancel_ == nullptr) {
        cancel_ = new NotchButton(HandsFreeAction::cancel, pressHandsFree_, this);
        finish_ = new NotchButton(HandsFreeAction::finish, pressHandsFree_, this);
        const platform::Rect& wing = geometry_.leftWing;
        double midX = wing.x + wing.width / 2;
        double midY = wing.y + wing.height / 2;
        // Centres a 22-wide button 12 to the left of the wing's middle, the other 12 to the right,
        // which leaves a gap of 2 between them.
        cancel_->move(placed({midX - 12 - 11, midY - 11, 22, 22}).topLeft().toPoint());
        finish_->move(placed({midX + 12 - 11, midY - 11, 22, 22}).topLeft().toPoint());
        // A child added to a widget that is already visible stays hidden until shown.
        cancel_->show();
        finish_->show();
    } else if (!handsFree && cancel_ != nullptr) {
        delete cancel_;
        delete finish_;
        // Cleared so that the next hands-free episode creates new buttons.
        cancel_ = nullptr;
        finish_ = nullptr;
    }
    const auto* transcribing = dictation_.get<DictationState::Transcribing>();
    const bool sweeping =
        !reduceMotion_ && transcribing != nullptr && transcribing->stage != WorkStage::enhancing;
    if (!sweeping) {
        // Forgetting the start makes the next sweep begin anew, while updates during a running
        // sweep keep its start time.
        sweepStart_.reset();
    } else if (!sweepStart_) {
        sweepStart_ = IndicatorFrameClock::now();
    }
    bool moving = !reduceMotion_ && (listening != nullptr || transcribing != nullptr);
    // Starting an active QTimer restarts its interval, so frequent level updates could keep
    // pushing the next frame back.
    if (moving && !timer_.isActive()) {
        timer_.start();
    } else if (!moving) {
        timer_.stop();
    }
}

void NotchIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QRectF silhouette = placed(geometry_.silhouette);
    // Holds for everything painted below, so light and symbols stay within the shape.
    painter.setClipPath(bottomRoundedRect(silhouette, 11));
    painter.fillRect(silhouette, Qt::black);
    if (const auto* listening = dictation_.get<DictationState::Listening>()) {
        paintListening(painter, *listening);
    } else if (const auto* transcribing = dictation_.get<DictationState::Transcribing>()) {
        if (transcribing->stage == WorkStage::enhancing) {
            paintEnhancing(painter);
        } else {
            QRectF wing = placed(geometry_.rightWing);
            PillBars bars{std::vector<double>(5, 3), 0.32, Qt::white, 2.5, 17};
            bars.draw(painter, wing);
            if (sweepStart_) {
                QRectF box(wing.center().x() - bars.width() / 2, wing.center().y() - 8.5, bars.width(), 17);
                painter.save();
                painter.setOpacity(0.3);
                const std::chrono::duration<double> shown = IndicatorFrameClock::now() - *sweepStart_;
                PillSweep::draw(painter, box, shown.count());
                painter.restore();
            }
        }
    } else if (dictation_.get<DictationState::Pasted>() != nullptr) {
        QRectF wing = placed(geometry_.rightWing);
        Symbols::draw(painter, "checkmark", QRectF(wing.center().x() - 7, wing.center().y() - 7, 14, 14),
                      Qt::white);
    }
    // Painted last so that no glow or symbol shows over the camera area.
    painter.fillRect(placed(geometry_.camera), Qt::black);
}

void NotchIndicator::paintListening(QPainter& painter, const DictationState::Listening& listening) {
    // Under reduce motion the light and waveform are left untouched; otherwise every repaint
    // advances them.
    NotchListeningFrame frame =
        reduceMotion_
            ? NotchListeningFrame::still(listening.level)
            : NotchListeningFrame::moving(listening.level, IndicatorFrameClock::now(), light_, waveform_);
    QRectF silhouette = placed(geometry_.silhouette);
    painter.save();
    painter.translate(silhouette.topLeft());
    NotchGlow::draw(painter, silhouette.size(), frame.spots(silhouette.width()));
    painter.restore();
    // In hands-free mode the two buttons occupy this wing instead.
    if (!listening.handsFree) {
        QRectF wing = placed(geometry_.leftWing);
        double diameter = frame.micDiameter();
        double ratio = notchPixelRatio(painter);
        // Leaves three blur deviations on each side, the full reach of the kernel, so the halo is
        // not cut off. At energy 1 that is 16 + 6 * 6.5 = 55.
        QSizeF haloSize(diameter + 6 * frame.micBlur(), diameter + 6 * frame.micBlur());
        QImage halo = layerImage(haloSize, ratio);
        {
            QPainter haloPainter(&halo);
            haloPainter.setRenderHint(QPainter::Antialiasing);
            haloPainter.setPen(Qt::NoPen);
            haloPainter.setBrush(notchRgb(1, 0.65, 0.26, frame.micOpacity()));
            haloPainter.drawEllipse(QPointF(haloSize.width() / 2, haloSize.height() / 2), diameter / 2,
                                    diameter / 2);
        }
        gaussianBlur(halo, frame.micBlur());
        painter.drawImage(
            QPointF(wing.center().x() - haloSize.width() / 2, wing.center().y() - haloSize.height() / 2),
            halo);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Palette::orange.resolve(Appearance::dark));
        painter.drawEllipse(wing.center(), 4, 4);
    }
    PillBars{
        {frame.heights.begin(), frame.heights.end()}, 0.9, Palette::orange.resolve(Appearance::dark), 2.5, 17}
        .draw(painter, placed(geometry_.rightWing));
}

void NotchIndicator::paintEnhancing(QPainter& painter) {
    QRectF silhouette = placed(geometry_.silhouette);
    double w = silhouette.width();
    // Left empty under reduce motion, which selects the resting frame.
    std::optional<double> time;
    if (!reduceMotion_) {
        time = IndicatorFrameClock::seconds(IndicatorFrameClock::now());
    }
    NotchEnhancingFrame frame = NotchEnhancingFrame::at(w, time);
    painter.save();
    painter.translate(silhouette.topLeft());
    // At a width of 281 the spot reaches 33 across and 33 * 20 / 33 = 20 down; both scale with the
    // width.
    NotchGlow::draw(painter, silhouette.size(), {{frame.spotX, w * 33 / 281, 20.0 / 33, 1}});
    painter.restore();
    QRectF left = placed(geometry_.leftWing);
    painter.save();
    painter.setOpacity(frame.starOpacity);
    Symbols::draw(painter, "sparkle", QRectF(left.center().x() - 6.5, left.center().y() - 6.5, 13, 13),
                  notchRgb(1, 0.82, 0.59));
    painter.restore();
    QRectF right = placed(geometry_.rightWing);
    painter.setPen(Qt::NoPen);
    for (std::size_t i = 0; i < 3; ++i) {
        painter.setBrush(notchRgb(1, 0.75, 0.47, frame.dotOpacity[i]));
        // Places the dots at -7, 0 and 7 from the wing's centre.
        double x = right.center().x() + (double(i) - 1) * 7;
        painter.drawEllipse(QPointF(x, right.center().y() + frame.dotOffset[i]), 2, 2);
    }
}

} // namespace tamsel::app
