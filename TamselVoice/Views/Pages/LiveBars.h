#pragma once

#include <array>

#include <QTimer>
#include <QWidget>

#include "TamselVoice/State/Indicator/PillWaveform.h"

namespace tamsel::app {

class AppState;

// The live meeting's level bars, 34 × 16: each frame (at most 30 a second, none while the main window
// is hidden or with reduce motion, when they stand at rest) reads the meeting level without observing it
// and moves this view's own waveform. Only drawing: hidden from assistive technology.
class LiveBars : public QWidget {
public:
    explicit LiveBars(AppState& state, QWidget* parent = nullptr);

    const std::array<double, PillWaveform::barCount>& heights() const { return heights_; }
    bool paused() const { return !timer_.isActive(); }
    // One frame now, as the timer gives them.
    void frame();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    AppState& state_;
    PillWaveform waveform_;
    std::array<double, PillWaveform::barCount> heights_{};
    QTimer timer_;
};

} // namespace tamsel::app
