#include "TamselVoice/Views/Pages/LiveBars.h"

#include <QPainter>

#include "Platform/Concurrency/Clock.h"
#include "Platform/Desktop/ReduceMotion.h"
#include "TamselVoice/State/AppState.h"
#include "TamselVoice/State/Pages/LiveBarsShape.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Views/Design/Accessibility.h"
#include "TamselVoice/Views/Design/Glass.h"
#include "TamselVoice/Views/Design/ObservedRender.h"

namespace tamsel::app {

LiveBars::LiveBars(AppState& state, QWidget* parent) : QWidget(parent), state_(state) {
    setObjectName("live-bars");
    setFixedSize(int(LiveBarsShape::boxWidth), int(LiveBarsShape::boxHeight));
    heights_.fill(PillWaveform::minimumHeight * LiveBarsShape::scale);
    timer_.setInterval(LiveBarsShape::frameIntervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { frame(); });
    Accessibility::hide(this);
    // Only the window's visibility is followed; the level is polled at each frame. With reduce motion
    // the bars stand still at rest and no frame is ever asked for.
    observeState(this, [this] {
        if (state_.windowVisible.get() && !platform::ReduceMotion::enabled()) {
            timer_.start();
        } else {
            timer_.stop();
        }
    });
}

void LiveBars::frame() {
    heights_ =
        LiveBarsShape::heights(waveform_, state_.meetingLevel, platform::ContinuousClock::shared()->now());
    update();
}

void LiveBars::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const std::vector<double> bars(heights_.begin(), heights_.end());
    BarsGlyph::paint(painter, QRectF(rect()), bars, Palette::ink.resolve(ThemeEnvironment::appearance(this)));
}

} // namespace tamsel::app
