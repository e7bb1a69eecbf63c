/*
 * Draws the dictation mark in two layers: a row of capsule bars that centres itself, and a widget
 * that picks what to paint from its current state. setDictation stores the state and runs the
 * frame timer just while listening. A timer tick merely asks for a repaint, and paintEvent then
 * takes fresh heights from the waveform.
 */
#include "TamselVoice/Views/Indicator/PillBars.h"

#include <QPainter>

#include "TamselVoice/Theme/Fonts.h"
#include "TamselVoice/Theme/Palette.h"
#include "TamselVoice/Theme/Shapes.h"
#include "TamselVoice/Theme/Symbols.h"
#include "TamselVoice/Views/Indicator/PillFinish.h"

namespace tamsel::app {

double PillBars::width() const {
    // Without this return, size() - 1 on an unsigned zero would wrap to a huge count.
    if (heights.empty()) {
        return 0;
    }
    return double(heights.size()) * 3 + double(heights.size() - 1) * spacing;
}

void PillBars::draw(QPainter& painter, const QRectF& bounds) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    QColor fill = tint;
    fill.setAlphaF(float(fill.alphaF() * opacity));
    // For nine bars in a 51-wide box, x starts at 25.5 - 25.5 = 0 and then steps by 6.
    double x = bounds.center().x() - width() / 2;
    double middle = bounds.center().y();
    for (double barHeight : heights) {
        painter.fillPath(capsulePath(QRectF(x, middle - barHeight / 2, 3, barHeight)), fill);
        x += 3 + spacing;
    }
    painter.restore();
}

DictationIndicator::DictationIndicator(DictationState dictation, QWidget* parent)
    : QWidget(parent), dictation_(std::move(dictation)) {
    setFixedSize(51, 20);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    timer_.setInterval(16);
    connect(&timer_, &QTimer::timeout, this, qOverload<>(&QWidget::update));
    // Goes through setDictation so that a widget created while listening starts its timer at once.
    setDictation(dictation_);
}

void DictationIndicator::setDictation(DictationState dictation) {
    dictation_ = std::move(dictation);
    if (dictation_.get<DictationState::Listening>() != nullptr) {
        timer_.start();
    } else {
        timer_.stop();
    }
    update();
}

void DictationIndicator::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QRectF bounds(0, 0, 51, 20);
    QColor orange = Palette::orange.resolve(Appearance::dark);
    if (const auto* listening = dictation_.get<DictationState::Listening>()) {
        auto heights = waveform_.heights(listening->level, IndicatorFrameClock::now());
        PillBars{{heights.begin(), heights.end()}, 0.9, orange, 3, 20}.draw(painter, bounds);
    } else if (dictation_.get<DictationState::Transcribing>() != nullptr) {
        PillBars{std::vector<double>(9, 3.2), 0.32, orange, 3, 20}.draw(painter, bounds);
    } else if (dictation_.get<DictationState::Pasted>() != nullptr ||
               dictation_.get<DictationState::Copied>() != nullptr) {
        Symbols::draw(painter, "checkmark", QRectF(17.5, 2, 16, 16), Qt::white);
    }
}

} // namespace tamsel::app
