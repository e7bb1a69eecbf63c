#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include <QWidget>

#include "Core/Transcription/Transcript.h"
#include "TamselVoice/Views/Design/SpacedTextLabel.h"

class QLabel;

namespace tamsel::app {

// One speaker turn: its start ("m:ss", monospaced 12.5, t2) in a 64-wide column 3 down, beside the
// speaker's label (13 semibold, orange for you, t2 for the others) over the selectable text (16, t1),
// 2 apart. As tall as its text needs; never cut. Plain text only.
class TurnView : public QWidget {
public:
    explicit TurnView(const TranscriptTurn& turn, QWidget* parent = nullptr);

    void setTurn(const TranscriptTurn& turn);
    // The height a turn takes at `width`, without building it.
    static double heightFor(const TranscriptTurn& turn, double width);
    // The same for this view's turn, its text laid out on the way for when the view is that wide.
    double heightAt(double width);
    // The heights `turns` from `from` on would take at `width`, told from their lengths alone: a guess, far
    // cheaper than laying them out, for turns that are not near the visible part yet.
    static std::vector<double> estimatedHeightsFor(const std::vector<TranscriptTurn>& turns, std::size_t from,
                                                   double width);

    QLabel* timeLabel() const { return time_; }
    QLabel* speakerLabel() const { return speaker_; }
    QLabel* textLabel() const { return text_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QLabel* time_;
    QLabel* speaker_;
    SpacedTextLabel* text_;
    // The side whose ink the speaker label has.
    std::optional<Segment::Channel> inkChannel_;
};

} // namespace tamsel::app
