#pragma once

#include <cstddef>
#include <map>
#include <vector>

#include <QWidget>

#include "Core/Transcription/Transcript.h"

namespace tamsel::app {

class TurnView;

// The transcript's turns, 18 apart, each identified by its place in the list. Only the turns near the
// visible part of the page are built as views; the others are only measured, and a turn appended to the
// end measures that turn alone, so a growing live transcript does not lay out the earlier ones again.
// Main thread.
class TurnColumn : public QWidget {
public:
    static constexpr double turnGap = 18;

    explicit TurnColumn(QWidget* parent = nullptr);

    void setTurns(std::vector<Transcript::Turn> turns);
    const std::vector<Transcript::Turn>& turns() const { return turns_; }
    std::size_t count() const { return turns_.size(); }
    // Where the turn lies in the column, at the current width.
    QRectF turnRect(std::size_t index) const;
    // Builds the turns that `visible` (in this column's coordinates) comes near, and lets the others go.
    void showNear(const QRect& visible);
    // The turn views that exist now, by index: what a reader could see.
    const std::map<std::size_t, TurnView*>& builtTurns() const { return built_; }

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // Measures the turns from `from` on at the current width.
    void measureFrom(std::size_t from, double width) const;
    double totalHeight(double width) const;

    std::vector<Transcript::Turn> turns_;
    // The top of each turn and the column's height, at `measuredWidth_`.
    mutable std::vector<double> tops_;
    mutable std::vector<double> heights_;
    mutable double measuredWidth_ = -1;
    std::map<std::size_t, TurnView*> built_;
    QRect lastVisible_;
};

} // namespace tamsel::app
