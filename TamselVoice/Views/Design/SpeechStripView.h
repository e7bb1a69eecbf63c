#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QWidget>

#include "TamselVoice/State/Design/SpeechStrip.h"
#include "TamselVoice/Theme/Appearance.h"

class QPainter;

namespace tamsel::app {

// Who spoke when, 44 high: a bar per bin (orange for you, grey for others), an optional base line
// (solid up to now, dashed after), and with `now` a marker with its 24-hour time and the start and end
// hours above the strip.
class SpeechStripView : public QWidget {
public:
    SpeechStripView(std::vector<SpeechSpan> spans, platform::Date start, platform::Date end,
                    std::optional<platform::Date> now, bool showsAxis, QWidget* parent = nullptr);

    // Keeps the first `kept` spans and adds `added` after them, over [start, end]; a growing meeting's strip
    // takes only its new speech.
    void updateSpans(std::size_t kept, std::vector<SpeechSpan> added, platform::Date start,
                     platform::Date end);
    const std::vector<SpeechSpan>& spans() const { return spans_; }

    // The 44-point strip at `origin`, `width` wide.
    static void paintStrip(QPainter& painter, QPointF origin, double width, const SpeechStrip::Chart& chart,
                           const std::optional<platform::Date>& now, bool showsAxis, Appearance appearance);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<SpeechSpan> spans_;
    platform::Date start_;
    platform::Date end_;
    std::optional<platform::Date> now_;
    bool showsAxis_;
};

} // namespace tamsel::app
