#pragma once

#include <vector>

#include <QColor>
#include <QTimer>
#include <QWidget>

#include "Core/Dictation/DictationState.h"
#include "TamselVoice/State/Indicator/PillWaveform.h"

class QPainter;

namespace tamsel::app {

// A row of 3-wide capsule bars, `spacing` apart and vertically centred in `height`, filled with `tint`
// at `opacity`.
struct PillBars {
    std::vector<double> heights;
    double opacity = 1;
    QColor tint;
    double spacing = 3;
    double height = 20;

    // The row's width: nine bars at spacing 3 are 51, five at 2.5 are 25.
    double width() const;
    // Draws the row centred in `bounds`.
    void draw(QPainter& painter, const QRectF& bounds) const;
};

// The pill's dictation mark, 51 x 20: nine orange bars that bounce with the level while listening (a new
// frame every 16 ms, from a waveform the view keeps for one listening episode), flat faint bars while
// transcribing, a check mark once pasted or copied, nothing otherwise.
class DictationIndicator : public QWidget {
public:
    explicit DictationIndicator(DictationState dictation, QWidget* parent = nullptr);

    // A new state; the waveform carries on while it stays listening.
    void setDictation(DictationState dictation);
    const DictationState& dictation() const { return dictation_; }
    bool animating() const { return timer_.isActive(); }
    QSize sizeHint() const override { return {51, 20}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    DictationState dictation_;
    PillWaveform waveform_;
    QTimer timer_;
};

} // namespace tamsel::app
